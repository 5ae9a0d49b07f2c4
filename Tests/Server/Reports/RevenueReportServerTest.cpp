// The revenue report's queries over the East Clinic's demo day: each share of
// a charge is a row (client "PT", payor "PA"), the deleted $60.00 charge only
// when deleted items are asked for and then flagged 0; the provider and payor
// lists of a batch-by-batch run, the fee summary without deleted shares, the
// export's extra fields, the revenue queue, the referral list with its
// headings; an unknown parameter and a caller without the right are refused.
#include "DemoServerTest.h"
#include "RevenueReportParams.h"

#include "DB.h"
#include "Variants.h"

#include <QDate>
#include <QMap>

namespace RevenueReportServerTestLocal {


class RevenueReportServer : public TDemoServerTest
{
protected:
    const QDate Day = QDate::currentDate().addDays(-2);
    int Division = 0;

    void SetUp() override
    {
        TDemoServerTest::SetUp();
        Division = Server.Scalar(QStringLiteral("SELECT ID FROM DIVISION WHERE DESCRIPTION = 'East Clinic'")).toInt();
    }

    // The parameters of a run over the day in the East Clinic, with AChanges over them.
    QMap<QString, QVariant> Params(const QMap<QString, QVariant> &AChanges = {}) const
    {
        QMap<QString, QVariant> p = RevenueReportParams(Day, Division);
        for (auto it = AChanges.begin(); it != AChanges.end(); ++it)
            p.insert(it.key(), it.value());
        return p;
    }

    // Each revenue query takes only the parameters of its own columns:
    // AParams without the names the function does not declare (a call
    // without any makes it declare them).
    std::unique_ptr<TDataSet> Open(const char *AFunc, const QMap<QString, QVariant> &AParams)
    {
        const QString func = QLatin1String(AFunc);
        static const QStringList own{"RevenueByClient", "RevenueByEntryDate", "RevenueProvidersByClient",
                                     "RevenueProvidersByEntryDate", "RevenueProviders", "RevenuePayors",
                                     "RevenueFeeSummary", "RevenueSummaryByDiagnosis", "RevenueExp"};
        if (!own.contains(func))
            return OpenAll(AFunc, AParams);
        if (Server.DeclaredParameters(Report, func).isEmpty()) {
            try {
                Client->CallFunc(Report, func, {});
            } catch (...) { // no period: refused, its names declared
            }
        }
        return OpenAll(AFunc, Taken(AFunc, AParams));
    }
    QMap<QString, QVariant> Taken(const char *AFunc, const QMap<QString, QVariant> &AParams)
    {
        QMap<QString, QVariant> taken;
        const QStringList declared = Server.DeclaredParameters(Report, QLatin1String(AFunc));
        for (auto it = AParams.begin(); it != AParams.end(); ++it)
            if (declared.contains(it.key().toUpper()))
                taken.insert(it.key(), it.value());
        return taken;
    }
    // Every parameter as given.
    std::unique_ptr<TDataSet> OpenAll(const char *AFunc, const QMap<QString, QVariant> &AParams)
    {
        return std::unique_ptr<TDataSet>(
            Client->OpenQuery(Report, QLatin1String(AFunc), AParams.keys(), AParams.values()));
    }

    // The rows as "field1 field2 ..." texts.
    QStringList Lines(const char *AFunc, const QMap<QString, QVariant> &AParams, const QStringList &AFields)
    {
        const std::unique_ptr<TDataSet> ds = Open(AFunc, AParams);
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList cells;
            for (const QString &f : AFields)
                cells << ds->FieldByName(f)->AsString();
            out << cells.join(u' ');
        }
        return out;
    }
};

} // namespace RevenueReportServerTestLocal

using namespace RevenueReportServerTestLocal;

TEST_F(RevenueReportServer, EachShareOfTheDaysChargesIsARowUnderItsFilters)
{
    const QStringList fields{"PROVIDER_NAME", "PAYOR_TYPE", "AMOUNT", "REVENUE_FLAG"};
    const QString vance = QStringLiteral("Vance, Rosa"), lund = QStringLiteral("Lund, Tomas");
    const int payor = Server.Scalar(QStringLiteral("SELECT ID FROM CONTACT WHERE COMPANY_NAME = 'East Clinic Health Plan'"))
                          .toInt();
    struct
    {
        const char *Case;
        QMap<QString, QVariant> Changes;
        QStringList Expected;
    } cases[] = {
        {"the day", {}, {lund + " PT 45.5 1", vance + " PT 120 1", vance + " PA 80 1"}},
        {"with deleted items", {{"ShowDeletedItems", "Y"}},
         {lund + " PT 45.5 1", vance + " PT 60 0", vance + " PT 120 1", vance + " PA 80 1"}},
        {"one provider", {{"ProviderID", 70802}}, {lund + " PT 45.5 1"}},
        {"one payor", {{"PayorID", payor}}, {vance + " PA 80 1"}},
        {"entered that day, done since far back",
         {{"DateType", 2}, {"StartFrom", QDate(1900, 1, 1)}},
         {lund + " PT 45.5 1", vance + " PT 120 1", vance + " PA 80 1"}},
        {"entered another day", {{"DateType", 2}, {"StartDate", Day.addDays(1)}, {"EndDate", Day.addDays(1)}}, {}},
        {"entered that day, for services of an earlier span",
         {{"DateType", 2}, {"StartFrom", Day.addDays(-30)}, {"EndTo", Day.addDays(-1)}}, {}},
        {"another division", {{"DivisionID", Division + 1000}}, {}},
    };
    for (const auto &c : cases) {
        QStringList rows = Lines("RevenueProvidersByClient", Params(c.Changes), fields);
        EXPECT_EQ(rows, c.Expected) << c.Case << ": " << rows.join(u'|').toStdString();
    }
}

TEST_F(RevenueReportServer, BatchListsAndSummariesLeaveDeletedSharesOut)
{
    const QMap<QString, QVariant> all = Params({{"ShowDeletedItems", "Y"}});
    EXPECT_EQ(Lines("RevenueProviders", all, {"PROVIDER_NAME"}), (QStringList{"Lund, Tomas", "Vance, Rosa"}));
    EXPECT_EQ(Lines("RevenuePayors", all, {"PAYOR_NAME"}), QStringList{"East Clinic Health Plan"});
    const QStringList fees = Lines("RevenueFeeSummary", all, {"FEE_CODE", "FEE_ITEMS", "AMOUNT"});
    EXPECT_EQ(fees, (QStringList{"97035 1 45.5", "97112 1 200"}));
    // Entered by the administrator that morning.
    const std::unique_ptr<TDataSet> exp = Open("RevenueExp", Params({{"IsUSEdition", "Y"}, {"ShowUser", "Y"}}));
    ASSERT_EQ(exp->RecordCount(), 3);
    exp->First();
    EXPECT_EQ(exp->FieldByName(QStringLiteral("LAST_NAME"))->AsString(),
              Server.Scalar(QStringLiteral("SELECT LAST_NAME FROM CONTACT WHERE ID = 111")).toString());
    EXPECT_EQ(exp->FieldByName(QStringLiteral("USER_NAME"))->AsString(), QStringLiteral("admin"));
    EXPECT_EQ(exp->FieldByName(QStringLiteral("ENTRY_TIME"))->AsDateTime().time(), QTime(10, 5));
}

TEST_F(RevenueReportServer, QueuesReferralsAndRefusals)
{
    const int queue = VarToInt(Client->CallFunc(Report, QStringLiteral("RevenueQueueID"), {}));
    EXPECT_GT(queue, 0);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REVENUE_QUEUE WHERE ID = ?"), {queue}).toInt(), 1);
    Client->CallFunc(Report, QStringLiteral("RemoveRevenueQueue"), {QString::number(queue)});
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REVENUE_QUEUE WHERE ID = ?"), {queue}).toInt(), 0);

    const QStringList referrals =
        VarToStr(Client->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("RevenueReferralCategories"), {}))
            .split(QStringLiteral("\r\n"));
    ASSERT_GE(referrals.size(), 3);
    EXPECT_EQ(referrals.value(0), QStringLiteral("<All Referral Sources>=-1"));
    EXPECT_EQ(referrals.value(1), QStringLiteral("<Physicians>=-2"));
    EXPECT_TRUE(referrals.contains(QStringLiteral("<Other Referral Sources>=-3")));
    EXPECT_TRUE(referrals.contains(QStringLiteral("Patel, Ravi=201")));

    EXPECT_ANY_THROW(OpenAll("RevenueByClient", Params({{"Colour", "red"}})));
    EXPECT_ANY_THROW(Open("RevenueByClient", Params({{"LocationID", 99}}))) << "no access right at that office";
}

TEST_F(RevenueReportServer, PredictiveValuesCountWhatThePayorIsExpectedToPay)
{
    // The plan is expected to pay $70.00 of its $80.00 share.
    Server.Exec(QStringLiteral("UPDATE TRANSACTION_FEE SET PREDICTIVE_AMOUNT = '70.00' WHERE ID = 708211"));
    const QStringList fields{"PAYOR_TYPE", "AMOUNT"};
    EXPECT_EQ(Lines("RevenueByClient", Params({{"UsePredictiveValues", "Y"}}), fields),
              (QStringList{"PT 120", "PA 70", "PT 45.5"}));
    EXPECT_EQ(Lines("RevenueByClient", Params(), fields), (QStringList{"PT 120", "PA 80", "PT 45.5"}));
    // The summary of the operations summary and daily reconciliation too.
    const QStringList names{"StartDate", "EndDate", "ProviderID", "DivisionID", "IncludeProducts", "UsePredictiveValues",
                            "UseActualFeeCode", "LocationID", "ZoneID", "ActionID", "UserID"};
    for (const char *predictive : {"Y", "N"}) {
        const std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            Report, QStringLiteral("RevenueSummary"), names,
            {Day, Day, -1, Division, "Y", QLatin1String(predictive), "N", -1, -1, 30070, 1}));
        ds->First();
        EXPECT_EQ(ds->FieldByName(QStringLiteral("TOTAL_PAYORAMOUNT"))->AsString(),
                  QLatin1String(*predictive == 'Y' ? "70" : "80"))
            << predictive;
    }
}

TEST_F(RevenueReportServer, SwitchesChangeTheRowsTheySpeakFor)
{
    // Vance's $200.00 charge carries $20.00 tax, was booked for 45 minutes,
    // checked in for 50, noted for 55 and put on the time sheet for 40; the
    // plan's rate bills it under a code of its own.
    for (const char *sql :
         {"UPDATE SERVICE_TRANSACTION SET TAX = '20.00', APPOINTMENT_ID = 3450 WHERE ID = 70821",
          "INSERT INTO APPOINTMENT (ID, LOCATION_ID, RESOURCE_ID, APPOINTMENT_DATE, START_TIME, DURATION, STATUS, "
          "CHECKIN_TIME, CHECKOUT_TIME) VALUES (3450, 2, 70801, date('now', '-2 days'), 540, 45, 1, 540, 590)",
          "INSERT INTO PROGRESS_NOTE (ID, SERVICE_DATE, PROVIDER_ID, INCIDENT_ID, TIME_IN, TIME_OUT, APPOINTMENT_ID) "
          "VALUES (3450, date('now', '-2 days'), 70801, 70811, 540, 595, 3450)",
          "INSERT INTO TIME_SHEET (ID, FEE_ID, INCIDENT_ID, START_TIME, END_TIME, APPOINTMENT_ID) VALUES (3450, 3, 70811, "
          "540, 580, 3450)",
          "INSERT INTO PAYOR_RATE (ID, FEE_ID, PAYOR_ID, SHOW_FEECODE) VALUES (3450, 3, 70803, 'PL112')",
          // Vance's charge is split for compensation: $150.00 to her and
          // $50.00 to Lund; a removed split counts for nothing.
          "INSERT INTO SERVICE_SPLITINFO (ID, TRANSACTION_ID, PROVIDER_ID, AMOUNT, DELETED) VALUES (3455, 70821, "
          "70801, '150.00', 'N'), (3456, 70821, 70802, '50.00', NULL), (3457, 70821, 70802, '200.00', 'Y')"})
        Server.Exec(QLatin1String(sql));
    const QStringList fields{"PAYOR_TYPE", "FEE_CODE", "AMOUNT", "U_QUANTITY",
                             "DURATION", "APPT_DURATION", "PROVIDER_ID"};
    struct
    {
        const char *Switch;
        QVariant Value;
        QStringList Expected;
    } cases[] = {
        {"none", {}, {"PT 97112 120 1 30 45 70801", "PA PL112 80 0 0 45 70801", "PT 97035 45.5 1 30  70802"}},
        {"IncludeSalesTaxes", "Y",
         {"PT 97112 132 1 30 45 70801", "PA PL112 88 0 0 45 70801", "PT 97035 45.5 1 30  70802"}},
        {"HideCountInfo", "Y", {"PT 97112 120 0 30 45 70801", "PA PL112 80 0 0 45 70801", "PT 97035 45.5 0 30  70802"}},
        {"ActualDuration", "Y",
         {"PT 97112 120 1 40 45 70801", "PA PL112 80 0 0 45 70801", "PT 97035 45.5 1 30  70802"}},
        {"DurationType", 1, {"PT 97112 120 1 30 50 70801", "PA PL112 80 0 0 50 70801", "PT 97035 45.5 1 30  70802"}},
        {"DurationType", 2, {"PT 97112 120 1 30 55 70801", "PA PL112 80 0 0 55 70801", "PT 97035 45.5 1 30  70802"}},
        {"UseActualFeeCode", "Y",
         {"PT 97112 120 1 30 45 70801", "PA 97112 80 0 0 45 70801", "PT 97035 45.5 1 30  70802"}},
        {"SplitFee", "Y",
         {"PT 97112 90 1 30 45 70801", "PT 97112 30 0 0 45 70802", "PA PL112 60 0 0 45 70801",
          "PA PL112 20 0 0 45 70802", "PT 97035 45.5 1 30  70802"}},
    };
    for (const auto &c : cases) {
        QMap<QString, QVariant> changes;
        if (c.Value.isValid())
            changes.insert(QLatin1String(c.Switch), c.Value);
        const QStringList rows = Lines("RevenueByClient", Params(changes), fields);
        EXPECT_EQ(rows, c.Expected) << c.Switch << ": " << rows.join(u'|').toStdString();
    }
    // Split by provider, Lund's part of Vance's charge is his in the
    // provider's filter and batch list too.
    const QMap<QString, QVariant> lund{{"SplitFee", "Y"}, {"ProviderID", 70802}};
    EXPECT_EQ(Lines("RevenueByClient", Params(lund), fields),
              (QStringList{"PT 97112 30 0 0 45 70802", "PA PL112 20 0 0 45 70802", "PT 97035 45.5 1 30  70802"}));
    for (const char *split : {"Y", "N"})
        EXPECT_EQ(Lines("RevenueProviders", Params({{"SplitFee", split}, {"ServiceID", 3}}), {"PROVIDER_ID"}),
                  *split == 'Y' ? (QStringList{"70802", "70801"}) : (QStringList{"70801"}))
            << split;
}

TEST_F(RevenueReportServer, TheSummaryShowsThePayorsCodeUnlessTheActualOneIsAsked)
{
    // The plan's rate bills Vance's service under a code of its own; her
    // charge's units and its count as an item stay with the client's share.
    Server.Exec(QStringLiteral("INSERT INTO PAYOR_RATE (ID, FEE_ID, PAYOR_ID, SHOW_FEECODE) VALUES (3454, 3, 70803, "
                               "'PL112')"));
    const struct
    {
        const char *Actual;
        QStringList Expected;
    } cases[] = {
        {"N", {"97035 45.5 1 1 2 80", "97112 120 1 1 2 80", "PL112 80 0 0 2 80"}},
        {"Y", {"97035 45.5 1 1 2 80", "97112 200 1 1 2 80"}},
    };
    for (const auto &c : cases) {
        const QMap<QString, QVariant> params{{"StartDate", Day},
                                             {"EndDate", Day},
                                             {"ProviderID", -1},
                                             {"DivisionID", Division},
                                             {"IncludeProducts", "Y"},
                                             {"UsePredictiveValues", "N"},
                                             {"UseActualFeeCode", QLatin1String(c.Actual)},
                                             {"LocationID", -1},
                                             {"ZoneID", -1},
                                             {"ActionID", 30070},
                                             {"UserID", 1}};
        const QStringList rows = Lines("RevenueSummary", params, {"FEE_CODE", "AMOUNT", "U_QUANTITY", "FEE_ITEMS",
                                                                  "TOTAL_ITEMS", "TOTAL_PAYORAMOUNT"});
        EXPECT_EQ(rows, c.Expected) << c.Actual << ": " << rows.join(u'|').toStdString();
    }
}

TEST_F(RevenueReportServer, ExportCarriesInvoiceAdminTimeAndWhatWasPaid)
{
    // Vance's charge is on invoice 3451 of yesterday; the plan paid $50.00 and
    // wrote off $10.00, the client paid $100.00 of his $120.00 at the desk two
    // days ago and the rest today; Lund's service is an administrative one.
    for (const char *sql :
         {"INSERT INTO INVOICE (ID, INVOICE_NO, INVOICE_DATE, CLIENT_ID, PARTY_ID) VALUES (3451, 3451, "
          "date('now', '-1 days'), 111, 70803)",
          "INSERT INTO INVOICE_LINE (ID, INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, AMOUNT) VALUES (3451, 3451, "
          "70821, 708211, 80)",
          "INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, PARTY_ID, PAYMENT_DATE, AMOUNT, WRITE_OFF) VALUES "
          "(3451, 111, 70803, date('now', '-1 days'), 50, 'N'), (3452, 111, 70803, date('now', '-1 days'), 10, 'Y'), "
          "(3453, 111, 111, date('now'), 20, 'N')",
          "INSERT INTO PAYMENT (ID, PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT) VALUES (3451, 3451, 708211, 50), "
          "(3452, 3452, 708211, 10), (3453, 3453, 708210, 20)",
          "UPDATE FEE SET IS_ADMIN = 'Y' WHERE ID = 2"})
        Server.Exec(QLatin1String(sql));
    const QMap<QString, QVariant> params = Params({{"IsUSEdition", "Y"}});
    EXPECT_EQ(Lines("RevenueExp", params,
                    {"PAYOR_TYPE", "ADMIN_DURATION", "INVOICE_NUMBER", "PAYOR_PAID_TODATE", "CLIENT_PAID_TODATE",
                     "PAYOR_ADJUSTED_TODATE", "CLIENT_ADJUSTED_TODATE"}),
              (QStringList{"PT 0 3451 50 120 10 0", "PA 0 3451 50 120 10 0", "PT 30  0 0 0 0"}));
    const std::unique_ptr<TDataSet> exp = Open("RevenueExp", params);
    exp->First();
    const QDate today = QDate::currentDate();
    const std::pair<const char *, QDate> dates[] = {{"INVOICE_DATE", today.addDays(-1)},
                                                    {"LAST_PAYOR_PAYMENT_DATE", today.addDays(-1)},
                                                    {"LAST_CLIENT_PAYMENT_DATE", today},
                                                    {"LAST_PAYOR_ADJUSTED_DATE", today.addDays(-1)},
                                                    {"LAST_CLIENT_ADJUSTED_DATE", QDate()}};
    for (const auto &[field, day] : dates)
        EXPECT_EQ(exp->FieldByName(QLatin1String(field))->AsDateTime().date(), day) << field;
}

// Vance's visit of the day was in the North Clinic's gym with the ultrasound
// unit, and the client's cash paid her part: asked for, the room and the equipment follow the providers, each
// with the visit and what was charged and paid for it; not asked for, or
// with one provider chosen, only providers count.
TEST_F(RevenueReportServer, RoomsAndEquipmentCountTheirVisitsWhenAsked)
{
    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (ID, LOCATION_ID, RESOURCE_ID, ROOM_RESOURCEID, EQUIPMENT_RESOURCEID, "
                               "CLIENT_ID, INCIDENT_ID, APPOINTMENT_DATE, START_TIME, DURATION, STATUS) SELECT 99891, "
                               "G.LOCATION_ID, G.ID, G.ID, U.ID, 111, 70811, ?, 600, 60, 'C' FROM RESOURCE G, RESOURCE U "
                               "WHERE G.DESCRIPTION = 'Gym' AND U.DESCRIPTION = 'Ultrasound Unit'"),
                {Day.toString(Qt::ISODate)});
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET APPOINTMENT_ID = 99891 WHERE ID = 70821"));
    QMap<QString, QVariant> params{{"StartDate", Day},      {"EndDate", Day},          {"DateType", 2},
                                   {"ExcludeAdjustments", "N"}, {"IncludeProducts", "Y"}, {"UsePredictiveValues", "N"},
                                   {"RebookNotCancel", "N"}, {"ProviderID", -1},       {"DivisionID", Division},
                                   {"LocationID", -1},      {"ZoneID", -1},            {"ActionID", 30260},
                                   {"UserID", 1}};
    const QStringList fields{"PROVIDER_NAME", "ATTEND_NUMBER", "REVENUE_AMOUNT", "COLLECTED_AMOUNT"};
    params.insert("IncludeRoomEquip", "N");
    EXPECT_EQ(Lines("ProviderAttnSummary", params, fields), (QStringList{"Lund, Tomas 0 45.5 0", "Vance, Rosa 0 200 100"}));
    params.insert("IncludeRoomEquip", "Y");
    EXPECT_EQ(Lines("ProviderAttnSummary", params, fields),
              (QStringList{"Lund, Tomas 0 45.5 0", "Vance, Rosa 0 200 100", "Gym 1 200 100", "Ultrasound Unit 1 200 100"}));
    params.insert("ProviderID", 70802);
    EXPECT_EQ(Lines("ProviderAttnSummary", params, fields), (QStringList{"Lund, Tomas 0 45.5 0"}));
}

// Vance's charge carries a comment and a modifier, her incident a diagnosis
// on a body part: each switch of the options fills its column when ticked
// and leaves it empty otherwise (hiding the entry date the other way round).
TEST_F(RevenueReportServer, ATickedSwitchFillsItsColumnAndAnUntickedOneLeavesItEmpty)
{
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET COMMENTS = 'Left shoulder, standing', MODIFIER1 = 'GP' "
                               "WHERE ID = 70821"));
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_DIAGNOSIS (INCIDENT_ID, DIAGNOSIS_ID, BODYPART_ID, ORDINAL, DELETED) "
                               "VALUES (70811, (SELECT MIN(ID) FROM DIAGNOSIS), (SELECT MIN(ID) FROM BODYPART), 1, 'N')"));
    const QString diagnosis =
        Server.Scalar(QStringLiteral("SELECT CODE FROM DIAGNOSIS WHERE ID = (SELECT MIN(ID) FROM DIAGNOSIS)")).toString();
    // "*": any text (a date as the field writes it).
    const struct
    {
        const char *Func, *Switch, *Field;
        QString Off, On;
    } cases[] = {
        {"RevenueByClient", "ShowFinancials", "AMOUNT", "", "120"},
        {"RevenueByClient", "ShowBillingProvider", "BILLINGPROVIDER_NAME", "", "Vance, Rosa"},
        {"RevenueByClient", "IncludeComments", "COMMENTS", "", "Left shoulder, standing"},
        {"RevenueByClient", "ShowUser", "USER_NAME", "", "admin"},
        {"RevenueByClient", "ShowDiagnosisInfo", "DIAGNOSTIC_CODES", "", diagnosis},
        {"RevenueByEntryDate", "HideEntryDate", "ENTRY_DATE", "*", ""},
        {"RevenueExp", "IsUSEdition", "MODIFIER_CODE1", "", "GP"},
        {"RevenueExp", "ShowFinancials", "TOTAL_AMOUNT", "", "200"},
        {"RevenueFeeSummary", "ShowFinancials", "AMOUNT", "", "45.5"},
        {"RevenueSummaryByDiagnosis", "ShowFinancials", "TOTAL_AMOUNT", "", "245.5"},
    };
    for (const auto &c : cases) {
        QStringList seen;
        for (const char *value : {"N", "Y"}) {
            QMap<QString, QVariant> changes{{"ShowDiagnosisInfo", "Y"}, {"DiagIndex", 3}};
            changes.insert(QLatin1String(c.Switch), QLatin1String(value));
            const std::unique_ptr<TDataSet> ds = Open(c.Func, Params(changes));
            ASSERT_FALSE(ds->IsEmpty()) << c.Func << " " << c.Switch;
            ds->First();
            const QString text = ds->FieldByName(QLatin1String(c.Field))->AsString();
            seen << (!text.isEmpty() && (value == QLatin1String("N") ? c.Off : c.On) == QLatin1String("*")
                         ? QStringLiteral("*")
                         : text);
        }
        EXPECT_EQ(seen, (QStringList{c.Off, c.On})) << c.Func << " " << c.Switch;
    }
}

// Payor by payor, the detail rows and the summaries count the payors'
// shares only, so the closing section adds up the sections above it.
TEST_F(RevenueReportServer, PayorsIndividuallyCountThePayorsSharesOnly)
{
    const QStringList fields{"PAYOR_TYPE", "AMOUNT"};
    EXPECT_EQ(Lines("RevenueByClient", Params({{"PayorIndividually", "N"}}), fields),
              (QStringList{"PT 120", "PA 80", "PT 45.5"}));
    EXPECT_EQ(Lines("RevenueByClient", Params({{"PayorIndividually", "Y"}}), fields), QStringList{"PA 80"});
    EXPECT_EQ(Lines("RevenueFeeSummary", Params({{"PayorIndividually", "Y"}}), {"FEE_CODE", "AMOUNT"}),
              QStringList{"97112 80"});
    EXPECT_EQ(Lines("RevenueFeeSummary", Params({{"PayorIndividually", "N"}}), {"FEE_CODE", "AMOUNT"}),
              (QStringList{"97035 45.5", "97112 200"}));
}

// The body part, injury and diagnosis summaries have rows only when injury
// information is asked for.
TEST_F(RevenueReportServer, TheDiagnosisSummariesAreEmptyWithoutInjuryInformation)
{
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_DIAGNOSIS (INCIDENT_ID, DIAGNOSIS_ID, BODYPART_ID, ORDINAL, DELETED) "
                               "VALUES (70811, (SELECT MIN(ID) FROM DIAGNOSIS), (SELECT MIN(ID) FROM BODYPART), 1, 'N')"));
    for (int index : {1, 3}) {
        EXPECT_EQ(Lines("RevenueSummaryByDiagnosis", Params({{"DiagIndex", index}, {"ShowDiagnosisInfo", "Y"}}),
                        {"TOTAL_AMOUNT"}),
                  QStringList{"245.5"})
            << index;
        EXPECT_TRUE(Lines("RevenueSummaryByDiagnosis", Params({{"DiagIndex", index}, {"ShowDiagnosisInfo", "N"}}),
                          {"TOTAL_AMOUNT"})
                        .isEmpty())
            << index;
    }
}

// Vance's incident carries the strain (an injury) whose ID is also a
// diagnosis's: a biller with the revenue right finds the strain under
// "Summary by Injury" and in the injury column, never the diagnosis that
// shares its number, as a count of the incident's injury rows says.
TEST_F(RevenueReportServer, TheInjurySummaryCountsTheIncidentsInjuries)
{
    Server.Exec(QStringLiteral("INSERT OR IGNORE INTO DIAGNOSIS (ID, CODE, DESCRIPTION) VALUES (732, 'M99.9', "
                               "'Shares its number with the strain')"));
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_DIAGNOSIS (INCIDENT_ID, DIAGNOSIS_ID, BODYPART_ID, INJURY_ID, ORDINAL, "
                               "DELETED) VALUES (70811, (SELECT MIN(ID) FROM DIAGNOSIS), 722, 732, 1, 'N')"));
    const int biller = SignInHolding(QStringLiteral("revbiller"), {30070});
    const QStringList injuries =
        Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(J.CODE, ' ') FROM INCIDENT_DIAGNOSIS D JOIN INJURY J ON J.ID = "
                                     "D.INJURY_ID WHERE D.INCIDENT_ID = 70811 AND COALESCE(D.DELETED, 'N') <> 'Y'"))
            .toString()
            .split(u' ');
    const QStringList summary =
        Lines("RevenueSummaryByDiagnosis", Params({{"DiagIndex", 2}, {"ShowDiagnosisInfo", "Y"}, {"SecurityUserID", biller}}),
              {"CODE"});
    std::printf("Injuries of the incident: %s; Summary by Injury: %s\n", qPrintable(injuries.join(u' ')),
                qPrintable(summary.join(u' ')));
    EXPECT_EQ(summary, injuries);
    const int client = Server.Scalar(QStringLiteral("SELECT CLIENT_ID FROM INCIDENT WHERE ID = 70811")).toInt();
    EXPECT_EQ(Lines("RevenueByClient", Params({{"ShowDiagnosisInfo", "Y"}, {"ClientID", client}, {"SecurityUserID", biller}}), {"INJURY_CODES"}).value(0),
              injuries.join(QStringLiteral(", ")));
}

// A run names a revenue queue its own session holds, or none; one given
// back is refused.
TEST_F(RevenueReportServer, ARunCountsAgainstAQueueOnlyWhileItsSessionHoldsIt)
{
    const int queue = VarToInt(Client->CallFunc(Report, QStringLiteral("RevenueQueueID"), {}));
    ASSERT_GT(queue, 0);
    EXPECT_EQ(Lines("RevenueByClient", Params({{"QueueID", queue}}), {"AMOUNT"}), (QStringList{"120", "80", "45.5"}));
    Client->CallFunc(Report, QStringLiteral("RemoveRevenueQueue"), {QString::number(queue)});
    EXPECT_ANY_THROW(Open("RevenueByClient", Params({{"QueueID", queue}})));
    EXPECT_ANY_THROW(Open("RevenueFeeSummary", Params({{"QueueID", queue + 1000}})));
    EXPECT_EQ(Lines("RevenueByClient", Params({{"QueueID", -1}}), {"AMOUNT"}).size(), 3);
}

// What a query does not take is refused, not ignored: the detail rows have
// no diagnosis index, the batch lists no figures.
TEST_F(RevenueReportServer, AQueryRefusesTheSwitchesOfColumnsItDoesNotHave)
{
    EXPECT_ANY_THROW(OpenAll("RevenueByClient", Params({{"DiagIndex", 1}})));
    EXPECT_ANY_THROW(OpenAll("RevenueByClient", Params({{"IsUSEdition", "Y"}})));
    EXPECT_ANY_THROW(OpenAll("RevenueProviders", Params())) << "a provider list takes no provider";
    EXPECT_ANY_THROW(OpenAll("RevenueFeeSummary", Params({{"ShowUser", "Y"}})));
}

// A user who reports on himself reads only his own provider's revenue,
// whichever provider (or all) the screen sends and whichever query asks.
TEST_F(RevenueReportServer, AUserWhoReportsOnHimselfReadsOnlyHisOwnRevenue)
{
    const QString lund = QStringLiteral("Lund, Tomas");
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'Y', PROVIDER_ID = 70802 WHERE NAME = 'admin'"));
    for (const QVariant &provider : {QVariant(-1), QVariant(70802), QVariant(70801)}) {
        SCOPED_TRACE(provider.toInt());
        const QStringList rows = Lines("RevenueProvidersByClient", Params({{"ProviderID", provider}}), {"PROVIDER_NAME"});
        EXPECT_EQ(rows, provider.toInt() == 70801 ? QStringList() : QStringList{lund}) << rows.join(u'|').toStdString();
        for (const QString &row : Lines("RevenueExp", Params({{"ProviderID", provider}}), {"PROVIDER_NAME"}))
            EXPECT_EQ(row, lund);
    }
    EXPECT_EQ(Lines("RevenueProviders", Params(), {"PROVIDER_ID"}), QStringList{QStringLiteral("70802")});
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'N' WHERE NAME = 'admin'"));
}

// Based on the billing provider, every provider a run shows is the billing
// provider: the filter, the rows' provider, the batch list and the provider
// summaries. Run by a user holding the report's right alone.
TEST_F(RevenueReportServer, BasedOnTheBillingProviderEveryProviderColumnIsTheBillingProvider)
{
    const int user = SignInHolding(QStringLiteral("revenue"), {30070});
    // Rosa Vance's charges of the day are billed under Tomas Lund.
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET BILLINGPROVIDER_ID = 70802 WHERE SERVICE_DATE = ? AND "
                               "PROVIDER_ID <> 70802"),
                {Day.toString(Qt::ISODate)});
    const QString vance = QStringLiteral("Vance, Rosa"), lund = QStringLiteral("Lund, Tomas");
    struct
    {
        const char *Case, *Kind, *Func;
        QMap<QString, QVariant> Changes;
        QStringList Expected;
    } cases[] = {
        {"treating: the rows", "T", "RevenueProvidersByClient", {}, {lund + " 45.5", vance + " 120", vance + " 80"}},
        {"treating: the batches", "T", "RevenueProviders", {}, {lund, vance}},
        {"billing: the rows", "B", "RevenueProvidersByClient", {}, {lund + " 120", lund + " 45.5", lund + " 80"}},
        {"billing: one provider", "B", "RevenueProvidersByClient", {{"ProviderID", 70802}},
         {lund + " 120", lund + " 45.5", lund + " 80"}},
        {"billing: the treating provider", "B", "RevenueProvidersByClient", {{"ProviderID", 70801}}, {}},
        {"billing: the batches", "B", "RevenueProviders", {}, {lund}},
        {"billing: by entry date", "B", "RevenueProvidersByEntryDate", {}, {lund + " 120", lund + " 45.5", lund + " 80"}},
    };
    for (const auto &c : cases) {
        QMap<QString, QVariant> changes = c.Changes;
        changes.insert(QStringLiteral("ProviderKind"), QLatin1String(c.Kind));
        changes.insert(QStringLiteral("SecurityUserID"), user);
        const bool list = QLatin1String(c.Func) == QLatin1String("RevenueProviders");
        QStringList rows = Lines(c.Func, Params(changes),
                                 list ? QStringList{"PROVIDER_NAME"} : QStringList{"PROVIDER_NAME", "AMOUNT"});
        rows.sort();
        QStringList expected = c.Expected;
        expected.sort();
        EXPECT_EQ(rows, expected) << c.Case << ": " << rows.join(u'|').toStdString();
    }
}

// The export's columns of what is on file: the client's county and race, the
// provider's and billing provider's type, licence and employee number, the
// first payor's claim and ID numbers and what the provider earns on the share.
TEST_F(RevenueReportServer, TheExportCarriesWhatIsOnFile)
{
    const int user = SignInHolding(QStringLiteral("revenue"), {30070});
    const QString day = Day.toString(Qt::ISODate);
    Server.Exec(QStringLiteral("INSERT INTO RACE (ID, DESCRIPTION) VALUES (9801, 'Pacific Islander')"));
    Server.Exec(QStringLiteral("INSERT INTO PROVIDER_TYPE (ID, CODE, DESCRIPTION) VALUES (9802, 'PT', 'Physical therapist')"));
    Server.Exec(QStringLiteral("UPDATE CLIENT SET COUNTY = 'Sangamon', RACE_ID = 9801 WHERE ID IN (SELECT I.CLIENT_ID FROM "
                               "SERVICE_TRANSACTION T JOIN INCIDENT I ON I.ID = T.INCIDENT_ID WHERE T.SERVICE_DATE = ?)"),
                {day});
    Server.Exec(QStringLiteral("INSERT OR IGNORE INTO PROVIDER (ID) SELECT DISTINCT PROVIDER_ID FROM SERVICE_TRANSACTION "
                               "WHERE SERVICE_DATE = ?"),
                {day});
    Server.Exec(QStringLiteral("UPDATE PROVIDER SET PROVIDERTYPE_ID = 9802, LICENSE = '1234567893', EMPLOYEE_NO = 'E-17' "
                               "WHERE ID IN (SELECT PROVIDER_ID FROM SERVICE_TRANSACTION WHERE SERVICE_DATE = ?)"),
                {day});
    Server.Exec(QStringLiteral("DELETE FROM INCIDENT_POLICYCLAIM WHERE INCIDENT_ID IN (SELECT INCIDENT_ID FROM "
                               "SERVICE_TRANSACTION WHERE SERVICE_DATE = ?)"),
                {day});
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_POLICYCLAIM (INCIDENT_ID, PAYOR_ID, CLAIM_NUMBER, ID_NUMBER) SELECT "
                               "DISTINCT T.INCIDENT_ID, F.PARTY_ID, 'CL-77', 'ID-88' FROM SERVICE_TRANSACTION T JOIN "
                               "TRANSACTION_FEE F ON F.TRANSACTION_ID = T.ID JOIN INCIDENT I ON I.ID = T.INCIDENT_ID WHERE "
                               "T.SERVICE_DATE = ? AND F.PARTY_ID <> I.CLIENT_ID"),
                {day});
    Server.Exec(QStringLiteral("INSERT INTO COMPENSATION (PROVIDER_ID, FEE_ID, BY_PERCENTAGE, RATE) SELECT DISTINCT "
                               "PROVIDER_ID, FEE_ID, 'Y', 50 FROM SERVICE_TRANSACTION WHERE SERVICE_DATE = ?"),
                {day});
    const QStringList rows = Lines("RevenueExp", Params({{"IsUSEdition", "Y"}, {"ShowBillingProvider", "Y"}, {"SecurityUserID", user}}),
                                   {"PAYOR_TYPE", "AMOUNT", "COUNTY", "RACE_DESCRIPTION", "PROVIDER_TYPE",
                                    "BILLINGPROVIDER_LICENSE", "BILLINGPROVIDER_EMPLOYEENO", "BILLINGPROVIDER_TYPE",
                                    "PRIPAYOR_CLAIMNUMBER", "PRIPAYOR_IDNUMBER", "COMPENSATION_AMOUNT"});
    const QString filed = QStringLiteral(" Sangamon Pacific Islander Physical therapist 1234567893 E-17 Physical therapist");
    EXPECT_TRUE(rows.contains(QStringLiteral("PA 80") + filed + QStringLiteral(" CL-77 ID-88 40")))
        << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("PT 120") + filed + QStringLiteral(" CL-77 ID-88 60")))
        << rows.join(u'\n').toStdString();
}
