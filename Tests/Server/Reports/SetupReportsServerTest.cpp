// The set-up, audit, stock and label reports over the demo data: the fee
// schedule per payor and filter, the staff's sign-ins and report runs, the
// products' stock and adjustments, and label sheets started part-way with
// copies (the sheet's template places the first); every report needs its right.
#include "DemoServerTest.h"

#include "DB.h"
#include "Variants.h"

#include <QDate>

namespace SetupReportsServerTestLocal {

// Read once at program start, so every date range in the run ends on the same day.
const QDate SetupDay = QDate::currentDate();

// Turns each report into a list of strings, so a test can compare whole rows, their number and
// their order in a single check.
class SetupReportsServer : public TDemoServerTest
{
protected:
    // Each row as its fields' texts joined by "|".
    QStringList Rows(const QString &AFunc, const QStringList &ANames, const QVariantList &AValues,
                     const QStringList &AFields)
    {
        // AValues pairs with ANames by position, so both lists must be kept in the same order. The
        // dataset belongs to the caller and is freed when the pointer goes out of scope.
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, AFunc, ANames, AValues));
        QStringList out;
        // Rows keep the dataset's order, so an expected list with several entries also checks the
        // report's sorting. A report without rows gives an empty list.
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList cells;
            // A field with empty text still takes its place, which is why a fee without a payor
            // reads as "E0730|59.99||Supplies".
            for (const QString &f : AFields)
                cells << ds->FieldByName(f)->AsString();
            out << cells.join(u'|');
        }
        return out;
    }
    // APayor is a payor's ID, -1 for no payor, or -2 for the fees' own rates plus the payor rates.
    // AType -1 leaves the fee type open. AProducts and ATaxes are "Y" or "N" flags.
    QStringList Fees(int APayor, int AType, const char *AProducts = "N", const char *ATaxes = "N")
    {
        return Rows(QStringLiteral("FeeListing"), {"ShowTaxInfo", "OnlyProducts", "PayorID", "FeeType", "CountryID"},
                    {QLatin1String(ATaxes), QLatin1String(AProducts), APayor, AType, 2},
                    {"CODE", "RATE", "PAYOR_NAME", "FEE_TYPE"});
    }
    // Serves both UserLoginLogoff and UserActivities, which take the same three parameters. AFrom
    // counts days from SetupDay: -7 starts a week back, while 0 makes both bounds the same date.
    // Tests still expect entries logged during that day, so EndDate has to cover the whole of it.
    QStringList Users(const char *AFunc, int AUser, const QStringList &AFields, int AFrom = -7)
    {
        return Rows(QLatin1String(AFunc), {"StartDate", "EndDate", "UserID"}, {SetupDay.addDays(AFrom), SetupDay, AUser},
                    AFields);
    }
    // Takes comma-separated IDs and returns the number of the queue holding them, which the label
    // report then reads as QueueID or AttnQueueID.
    int Queue(const QString &AIDs)
    {
        return VarToInt(Client->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("BeginQueue"), {AIDs}));
    }
};

} // namespace SetupReportsServerTestLocal

using namespace SetupReportsServerTestLocal;

TEST_F(SetupReportsServer, FeeListingByPayorTypeAndProducts)
{
    const QStringList all = Fees(-1, -1);
    // The anchor and the escaped bar match the code cell alone. With no match value(0) is an empty
    // string, so the next check reports the failure.
    const QString ownRate = all.filter(QRegularExpression(QStringLiteral("^97112\\|"))).value(0);
    EXPECT_FALSE(ownRate.isEmpty());
    EXPECT_TRUE(ownRate.endsWith(QStringLiteral("||Treatment"))) << ownRate.toStdString() << " no payor for all payors";
    // Blue Prairie Health (251) pays 30 for neuromuscular re-education.
    const QStringList payor = Fees(251, -1);
    EXPECT_EQ(payor.size(), all.size()) << "every fee, at the payor's rate where it has one";
    EXPECT_TRUE(payor.contains(QStringLiteral("97112|30|Blue Prairie Health|Treatment"))) << payor.join(u'\n').toStdString();
    // -2: each fee at its own rate, then a row per payor rate.
    const QStringList rates = Fees(-2, -1);
    // One more row than the plain list, because the demo data holds a single payor rate.
    EXPECT_EQ(rates.size(), all.size() + 1);
    const qsizetype own = rates.indexOf(ownRate);
    // Must stop the test here: with -1 the next line would compare row 0.
    ASSERT_GE(own, 0);
    EXPECT_EQ(rates.value(own + 1), QStringLiteral("97112|30|Blue Prairie Health|Treatment"));
    // The full lists are compared, so a fee that slips past a filter fails the case as surely as a
    // missing one.
    const struct
    {
        const char *Case;
        int Type;
        const char *Products;
        QStringList Expected;
    } cases[] = {{"products only", -1, "Y", {"E0730|59.99||Supplies"}},
                 {"one fee type", 4, "N", {"BRACE-RENT|97.35||Durable equipment"}}};
    for (const auto &c : cases)
        EXPECT_EQ(Fees(-1, c.Type, c.Products), c.Expected) << c.Case;
}

TEST_F(SetupReportsServer, FeeListingTaxesAndLastUse)
{
    // Fee 5 is E0730, the one product in the demo data, so the products-only query below returns
    // just this taxed fee.
    Server.Exec(QStringLiteral("INSERT INTO FEE_TAX (FEE_ID, LOCATION_ID, TAX_ID) SELECT 5, 1, MIN(ID) FROM TAX"));
    // Opened directly because Fees does not return TAX_INFO or the row count.
    std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("FeeListing"),
                                                   {"ShowTaxInfo", "OnlyProducts", "PayorID", "FeeType", "CountryID"},
                                                   {QStringLiteral("Y"), QStringLiteral("Y"), -1, -1, 2}));
    // The tax adds text to the fee's row and must not add a row of its own.
    ASSERT_EQ(ds->RecordCount(), 1);
    EXPECT_FALSE(ds->FieldByName(QStringLiteral("TAX_INFO"))->AsString().isEmpty());
    std::unique_ptr<TDataSet> used(Client->OpenQuery(Report, QStringLiteral("FeeListing"),
                                                     {"ShowTaxInfo", "OnlyProducts", "PayorID", "FeeType", "CountryID"},
                                                     {QStringLiteral("N"), QStringLiteral("N"), -1, -1, 2}));
    // Stays a null date if no row has the code or the fee was never used.
    QDate last;
    for (used->First(); !used->Eof(); used->Next())
        if (used->FieldByName(QStringLiteral("CODE"))->AsString() == QLatin1String("97112"))
            last = used->FieldByName(QStringLiteral("LAST_DATE_USED"))->AsDateTime().date();
    // Fee 3 is the one with code 97112. The expected date is read from the transactions, so the
    // test depends on no fixed day.
    const QDate expected = Server.Scalar(QStringLiteral("SELECT MAX(SERVICE_DATE) FROM SERVICE_TRANSACTION WHERE FEE_ID = 3")).toDate();
    EXPECT_EQ(last, expected);
}

TEST_F(SetupReportsServer, LedgerAccountsAndPaymentMethods)
{
    // The parentheses around the expected list are needed: the macro would otherwise split its
    // arguments at the commas inside the braces.
    EXPECT_EQ(Rows(QStringLiteral("LedgerAccounts"), {}, {}, {"CODE", "DESCRIPTION", "REVENUE_ACCOUNT"}),
              (QStringList{"1000|Cash|N", "4000|Treatment revenue|Y", "4100|Product sales|Y"}));
    const QStringList methods =
        Rows(QStringLiteral("PaymentMethods"), {"CountryID"}, {2}, {"CODE", "LEDGER_ACCOUNT", "PAYMENT_STYLE"});
    // The second cell is the ledger account's name, which may be empty, as it is for WO.
    EXPECT_TRUE(methods.contains(QStringLiteral("VISA|Cash|Payment")));
    EXPECT_TRUE(methods.contains(QStringLiteral("WO||Adjustment")));
    EXPECT_EQ(Rows(QStringLiteral("PaymentMethods"), {"CountryID"}, {1}, {"CODE"}).filter(QStringLiteral("VISA")),
              QStringList()) << "another country's cards are not listed";
}

TEST_F(SetupReportsServer, SignInsAndActivitiesByUserAndPeriod)
{
    // The demo staff's sign-ins of the last days, and this test's own.
    const QStringList all = Users("UserLoginLogoff", -1, {"USER_NAME", "MAC_ADDRESS"});
    // The other users must match name and address exactly. For admin any address will do, so a row
    // that merely starts with "admin|" is accepted.
    for (const char *row : {"admin|", "maria|192.0.2.21", "cadams|192.0.2.22", "dprice|192.0.2.23"})
        EXPECT_TRUE(all.contains(QLatin1String(row)) || (QLatin1String(row) == QLatin1String("admin|") &&
                                                         !all.filter(QRegularExpression(QStringLiteral("^admin\\|"))).isEmpty()))
            << row;
    EXPECT_EQ(Users("UserLoginLogoff", 3, {"USER_NAME"}), QStringList{"cadams"});
    EXPECT_EQ(Users("UserLoginLogoff", 3, {"USER_NAME"}, 0), QStringList()) << "Claire signed in yesterday";
    const QStringList activities = Users("UserActivities", 2, {"USER_NAME", "ACCESS_MODE"});
    EXPECT_EQ(activities, QStringList{"maria|0"});
    // The last argument tells how the report was run: 3 is logged as exported, 1 as printed or
    // previewed. The entry goes to the signed-in user, whom the next line looks up as user 1.
    Client->CallFunc(Report, QStringLiteral("LogReport"), {32520, QDateTime::currentDateTime(), 3});
    EXPECT_TRUE(Users("UserActivities", 1, {"DESCRIPTION"}, 0).value(0).startsWith(QStringLiteral("Exported report")));
    // A report that saves no options is named by its right.
    Server.Exec(QStringLiteral("DELETE FROM REPORT_OPTIONS WHERE REPORT_ID = 30045"));
    const QString name = Server
                             .Scalar(QStringLiteral("SELECT DESCRIPTION FROM SECURITY_ACTIONS WHERE ID = 30045 AND "
                                                    "CATEGORY = 'R'"))
                             .toString();
    // With an empty name the final comparison would pass on the prefix alone.
    ASSERT_FALSE(name.isEmpty());
    // One second later than the export logged above, so that this entry is the newest and comes
    // first in the list, where value(0) looks for it.
    Client->CallFunc(Report, QStringLiteral("LogReport"), {30045, QDateTime::currentDateTime().addSecs(1), 1});
    EXPECT_EQ(Users("UserActivities", 1, {"DESCRIPTION"}, 0).value(0),
              QStringLiteral("Printed or previewed report ") + name);
}

TEST_F(SetupReportsServer, StockAndAdjustments)
{
    const QStringList names{"OnlyItemsBelowLevel", "FeeTypeID", "SupplierID", "LocationID", "CountryID"};
    const QStringList fields{"FEE_CODE", "QTY_ON_HAND", "QTY_MINIMUM", "TOTAL_VALUE", "SUPPLIER_NAME"};
    // A -1 leaves that filter open. Office 1 holds 12 units worth 32.5 each, giving 390, with a
    // minimum of 2. Across all offices the quantities and minimums are summed: 12 + 0 on hand and
    // 2 + 2 as minimum. With "Y" only office 2 lists the product, since 0 is below 2 while 12 is
    // not.
    const struct
    {
        const char *Case, *Below;
        int Type, Supplier, Location;
        QStringList Expected;
    } cases[] = {
        {"office 1", "N", -1, -1, 1, {"E0730|12|2|390|Prairie Logistics"}},
        {"every office", "N", -1, -1, -1, {"E0730|12|4|390|Prairie Logistics"}},
        {"below minimum at office 2", "Y", -1, -1, 2, {"E0730|0|2|0|Prairie Logistics"}},
        {"not below at office 1", "Y", -1, -1, 1, {}},
        {"another supplier", "N", -1, 101, -1, {}},
        {"another fee type", "N", 1, -1, -1, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Rows(QStringLiteral("InventoryListing"), names, {QLatin1String(c.Below), c.Type, c.Supplier, c.Location, 2},
                       fields),
                  c.Expected)
            << c.Case;

    const QStringList adjNames{"StartDate", "EndDate", "IncludeFeeDescription", "FeeID", "AdjustmentTypeID",
                               "SupplierID", "LocationID", "CountryID"};
    const QStringList adjFields{"FEE_CODE", "FEE_DESCRIPTION", "ADJUSTMENT_CATEGORY", "QUANTITY", "TRANSACT_AMOUNT"};
    // QUANTITY is positive in both directions and the amount carries the sign: one damaged unit
    // gives -32.5, three units found in a stock count give 3 x 32.5 = 97.5.
    EXPECT_EQ(Rows(QStringLiteral("InventoryAdjustment"), adjNames, {SetupDay.addDays(-7), SetupDay, "Y", -1, -1, -1, -1, 2},
                   adjFields),
              (QStringList{"E0730|TENS unit|Damaged|1|-32.5", "E0730|TENS unit|Stock count|3|97.5"}));
    // Narrowed by fee, adjustment type and office, only the stock count is left. With "N" the
    // description column remains but is empty.
    EXPECT_EQ(Rows(QStringLiteral("InventoryAdjustment"), adjNames, {SetupDay.addDays(-2), SetupDay, "N", 5, 2, -1, 1, 2},
                   adjFields),
              QStringList{"E0730||Stock count|3|97.5"});
}

TEST_F(SetupReportsServer, ReportsNeedTheirRight)
{
    // No user is named, so everyone loses these rights, the signed-in user included. The calls
    // below follow without a new sign-in and must already be refused.
    Server.Exec(QStringLiteral("UPDATE KALMORA_PRIVILEGES SET ACCESS_PRIVILEGE = 'N' WHERE ACTION_ID IN (32060, 32520, "
                               "30370)"));
    EXPECT_ANY_THROW(Fees(-1, -1));
    EXPECT_ANY_THROW(Users("UserLoginLogoff", -1, {"USER_NAME"}));
    EXPECT_ANY_THROW(Rows(QStringLiteral("InventoryListing"),
                          {"OnlyItemsBelowLevel", "FeeTypeID", "SupplierID", "LocationID", "CountryID"},
                          {"N", -1, -1, 1, 2}, {"FEE_CODE"}));
    // The same report opens without parameters in the ledger test, so here it is the unknown
    // Filter parameter that has to make the call fail.
    EXPECT_ANY_THROW(Rows(QStringLiteral("LedgerAccounts"), {"Filter"}, {1}, {"CODE"})) << "a parameter nobody reads";
}

TEST_F(SetupReportsServer, LabelsStartPartWayWithCopiesAndAttendants)
{
    const int contacts = Queue(QStringLiteral("101,211"));
    // One attendant for two contacts, so that the pairing by position can be seen below.
    const int attns = Queue(QStringLiteral("102"));
    const QStringList names{"QueueID", "StartFrom", "NumberOfCopies", "AttnQueueID", "IsClientContact"};
    const QStringList fields{"DISPLAY_NAME", "ATTN_NAME"};
    // The number of rows is contacts times copies, so two contacts with two copies give four, the
    // copies of a contact standing together. StartFrom adds no blank rows: starting at label 3
    // returns only the labels to print. Zero copies give an empty list.
    const struct
    {
        const char *Case;
        int Start, Copies, Attns;
        QStringList Expected;
    } cases[] = {
        {"from label 1", 1, 1, -1, {"Anderson, Paul|", "Prairie Logistics|"}},
        {"from label 3, two copies", 3, 2, -1,
         {"Anderson, Paul|", "Anderson, Paul|", "Prairie Logistics|", "Prairie Logistics|"}},
        {"no copies", 2, 0, -1, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Rows(QStringLiteral("LabelListing"), names, {contacts, c.Start, c.Copies, c.Attns, "N"}, fields),
                  c.Expected)
            << c.Case;
    // Attendants are matched to contacts in queue order, so the second contact is left without
    // one.
    const QStringList attended = Rows(QStringLiteral("LabelListing"), names, {contacts, 1, 1, attns, "N"}, fields);
    // Guards the at() calls below, which must not be given an index past the end.
    ASSERT_EQ(attended.size(), 2);
    EXPECT_FALSE(attended.at(0).endsWith(u'|')) << "the first label has the attendant";
    EXPECT_TRUE(attended.at(1).endsWith(u'|'));

    // Starting at label 2 again adds no row, and LABEL_ID carries the client's ID.
    const QStringList appointments = Rows(QStringLiteral("SchedulerLabel"), {"ClientID", "StartFrom", "NumberOfCopies"},
                                          {101, 2, 1}, {"CLIENT_NAME", "LABEL_ID"});
    EXPECT_EQ(appointments, QStringList{"Anderson, Paul|101"});
    // A start beyond the sheet's last label has to raise an error, not return an empty list or
    // move on to another sheet.
    EXPECT_ANY_THROW(Rows(QStringLiteral("LabelListing"), names, {contacts, 31, 1, -1, "N"}, fields)) << "no label 31";
}
