// The quality-measure and functional reporting lists on the demo server:
// what an incident reports and when, the measure fee codes and measures of
// Diego Castillo's knee, its functional fees by reporting option, the
// missing-measures warning, and the commit of a reporting batch (with the
// right to post services only).
#include "Catalogue/KalmoraServices.h"
#include "DB.h"
#include "DemoServerTest.h"
#include "KalmoraAppTransportClient.h"
#include "Variants.h"

#include <QDate>
#include <gtest/gtest.h>

#include <memory>

namespace ReportingFeesServerTestLocal {

// Drives the demo server through its client transport and checks what it answers about reporting
// for two incidents. Check, FeeCodes and Post each wrap one server call, and Column turns a
// dataset into a list that can be compared whole. Server.Exec and Server.Scalar work on the tables
// with SQL, to set up a state or to read back what a call stored. Order matters in the batch test:
// a posting is made, checked while uncommitted, committed and checked again, and then the client
// signs in as another user.
const QString ReportingOperation = QStringLiteral("SERVICE_OPERATION");
const QString ReportingLookup = QStringLiteral("SERVICE_LOOKUP");
// Incident ids in the demo data. The knee has a measure to report, the back has none.
constexpr int Knee = 303, BackPain = 301;

class ReportingFeesServer : public TDemoServerTest
{
protected:
    // Reads AField from the first row to the last in the order the server sent them, so
    // comparisons check order as well as content. An empty dataset gives an empty list, and the
    // cursor is left past the last row.
    QStringList Column(TDataSet *ds, const char *AField)
    {
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QString::fromLatin1(AField))->AsString();
        return out;
    }
    // The values pair with the names by position, so ABatch goes first although it is the last
    // argument here. Both lists must change together. An ABatch of -1 asks without a batch.
    std::unique_ptr<TDataSet> Check(int AIncident, int AForce, int ABatch = -1)
    {
        return std::unique_ptr<TDataSet>(Client->OpenQuery(
            ReportingOperation, QStringLiteral("CheckIncidentPQRSFunc"),
            {QStringLiteral("BatchID"), QStringLiteral("IncidentID"), QStringLiteral("ForcePQRSFUNC"),
             QStringLiteral("ProviderID")},
            {ABatch, AIncident, AForce, -1}));
    }
    // AKind is "P" for the measure codes or "F" for the functional ones; the server refuses other
    // letters, as "X" shows below.
    QStringList FeeCodes(int AIncident, int AOption, const char *AKind)
    {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            ReportingLookup, QStringLiteral("PQRSFUNC_FEECODES"),
            {QStringLiteral("IncidentID"), QStringLiteral("Option"), QStringLiteral("PQRSFunc")},
            {AIncident, AOption, QString::fromLatin1(AKind)}));
        return Column(ds.get(), "FEE_CODE");
    }
    // Posts one service on the knee for the fee with code ACode and returns the number the server
    // answers, which is above 0 on success. The arguments go by position alone: 221, 3 and 222
    // come back from Check as provider, service location and billing provider, and ABatch stands
    // just before 222.
    int Post(int ABatch, const char *ACode)
    {
        const int fee = Server.Scalar(QStringLiteral("SELECT ID FROM FEE WHERE CODE = ?"), {QString::fromLatin1(ACode)}).toInt();
        return VarToInt(Client->CallFunc(
            ReportingOperation, QStringLiteral("CreateTransaction"),
            {-1, Knee, QDate(2026, 12, 1), fee, QString(), 221, 3, 0, 0, 0, 1, QStringLiteral("0.01"),
             QStringLiteral("0.0100"), QStringLiteral("59"), QString(), QString(), QString(), QStringLiteral("N"),
             QStringLiteral("N"), -1, -1, 0, QStringLiteral("0.01"), QStringLiteral("0.0100"), 0, -1, QStringLiteral("N"),
             QStringLiteral("0.01"), QStringLiteral("0.0100"), 0, -1, ABatch, 222, -1, -1, QString()}));
    }
};

} // namespace ReportingFeesServerTestLocal

using namespace ReportingFeesServerTestLocal;

TEST_F(ReportingFeesServer, TheKneeReportsItsMeasureAndItsFunctionalFeesByOption)
{
    // With nothing reported, force 0 lets the server choose and it answers 1. Force -1 gives 99,
    // the option that FeeCodes takes below for the discharge codes. The back answers -1 even when
    // 1 is forced.
    std::unique_ptr<TDataSet> c = Check(Knee, 0);
    ASSERT_TRUE(c && !c->IsEmpty());
    EXPECT_EQ(c->FieldByName(QStringLiteral("RESULT"))->AsInteger(), 1) << "nothing reported yet: the initial visit";
    EXPECT_EQ(c->FieldByName(QStringLiteral("WARNING"))->AsInteger(), 0);
    EXPECT_EQ(c->FieldByName(QStringLiteral("FUNC_MODIFIER_CODE1"))->AsString(), QStringLiteral("59"));
    EXPECT_EQ(Check(Knee, -1)->FieldByName(QStringLiteral("RESULT"))->AsInteger(), 99);
    EXPECT_EQ(Check(BackPain, 1)->FieldByName(QStringLiteral("RESULT"))->AsInteger(), -1) << "the back reports nothing";

    EXPECT_EQ(FeeCodes(Knee, 1, "P"), (QStringList{"1100F", "3288F"}));
    EXPECT_EQ(FeeCodes(Knee, 1, "F"), (QStringList{"G8978", "G8979"}));
    EXPECT_EQ(FeeCodes(Knee, 99, "F"), (QStringList{"97161", "97530"}));
    EXPECT_TRUE(FeeCodes(BackPain, 1, "P").isEmpty());
    EXPECT_ANY_THROW(FeeCodes(Knee, 1, "X"));
    // The second parameter is named Kind where the list expects Option, and a wrong name must be
    // refused rather than ignored.
    EXPECT_ANY_THROW(Client->OpenQuery(ReportingLookup, QStringLiteral("PQRSFUNC_FEECODES"),
                                       {QStringLiteral("IncidentID"), QStringLiteral("Kind")}, {Knee, 1}));
    // The discharge list takes no option and gives the same codes as option 99 above.
    std::unique_ptr<TDataSet> discharge(Client->OpenQuery(ReportingLookup, QStringLiteral("DISCHARGE_PQRSFUNC_FEECODES"),
                                                          {QStringLiteral("IncidentID")}, {Knee}));
    EXPECT_EQ(Column(discharge.get(), "FEE_CODE"), (QStringList{"97161", "97530"}));

    std::unique_ptr<TDataSet> measures(Client->OpenQuery(ReportingLookup, QStringLiteral("INCIDENT_PQRS_MEASURES"),
                                                         {QStringLiteral("IncidentID"), QStringLiteral("Option")}, {Knee, 1}));
    EXPECT_EQ(Column(measures.get(), "DESCRIPTION"), QStringList{QStringLiteral("Falls: Risk Assessment")});
    // The measure has the codes 1100F and 3288F, so the server leaves the fee empty instead of
    // picking one.
    EXPECT_EQ(Column(measures.get(), "FEE_ID"), QStringList{QString()}) << "two codes to choose from";
    EXPECT_EQ(Column(measures.get(), "MODIFIER_REQUIRED"), QStringList{QStringLiteral("N")});
    // A measure deleted from the incident is reported no more.
    Server.Exec(QStringLiteral("UPDATE INCIDENT_MEASURE SET DELETED = 'Y' WHERE INCIDENT_ID = ? AND MEASURE_GROUPID = 3"),
                {Knee});
    // This check stands last because the update above takes away the measure that the earlier ones
    // rely on.
    EXPECT_TRUE(FeeCodes(Knee, 1, "P").isEmpty());
}

TEST_F(ReportingFeesServer, AReportingBatchIsCommittedWithItsDateProvidersAndTheNextVisitIsInterim)
{
    const int batch = 5501;
    ASSERT_GT(Post(batch, "G8978"), 0);
    // Naming the batch makes the server return the date, providers and location of its posting,
    // the values that Post sent.
    std::unique_ptr<TDataSet> c = Check(Knee, 1, batch);
    EXPECT_EQ(c->FieldByName(QStringLiteral("SERVICE_DATE"))->AsDate(), QDate(2026, 12, 1));
    EXPECT_EQ(c->FieldByName(QStringLiteral("PROVIDER_ID"))->AsInteger(), 221);
    EXPECT_EQ(c->FieldByName(QStringLiteral("BILLINGPROVIDER_ID"))->AsInteger(), 222);
    EXPECT_EQ(c->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->AsInteger(), 3);
    EXPECT_EQ(c->FieldByName(QStringLiteral("RESULT"))->AsInteger(), 1) << "uncommitted postings do not count";
    Client->CallFunc(ReportingOperation, QStringLiteral("CommitPQRSFuncTransactions"), {batch});
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT BATCH_COMMITTED FROM SERVICE_TRANSACTION WHERE BATCH_ID = ?"), {batch})
                  .toString(),
              QStringLiteral("Y"));
    // The commit also records the batch itself, in a single row.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PQRSFUNC_BATCH WHERE BATCH_ID = ?"), {batch}).toInt(), 1);
    // The same question answered 1 before the commit. The committed batch now counts as the
    // initial report, so the next one is 2.
    EXPECT_EQ(Check(Knee, 1)->FieldByName(QStringLiteral("RESULT"))->AsInteger(), 2);

    // Someone who may not post services commits nothing.
    c.reset();
    const int clerk = Server.AddUser(QStringLiteral("clerk"), QStringLiteral("clerk"), QString(), 1);
    Server.SetPrivilege(clerk, 1, 10011, 0x8000);
    // Later calls through Client run with the clerk's rights. A failed sign-in must stop the test
    // here, or the refusal expected below could come from the missing session.
    ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), QStringLiteral("clerk"), QStringLiteral("clerk"), 1));
    // The row is inserted by SQL with BATCH_COMMITTED unset, so batch 5502 holds something to
    // commit and the empty flag below shows that the refused call changed nothing.
    Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (INCIDENT_ID, FEE_ID, BATCH_ID) VALUES (?, 1, 5502)"), {Knee});
    EXPECT_ANY_THROW(Client->CallFunc(ReportingOperation, QStringLiteral("CommitPQRSFuncTransactions"), {5502}));
    EXPECT_TRUE(Server.Scalar(QStringLiteral("SELECT BATCH_COMMITTED FROM SERVICE_TRANSACTION WHERE BATCH_ID = 5502"))
                    .toString()
                    .isEmpty());
}

TEST_F(ReportingFeesServer, APayorThatRequiresReportingWarnsOfAnIncidentWithoutMeasures)
{
    Server.Exec(QStringLiteral("UPDATE PAYOR SET PQRSFUNC_REQUIRED = 'Y' WHERE ID IN (SELECT PARTY_ID FROM BILLING_RULE "
                               "WHERE INCIDENT_ID = ?)"),
                {BackPain});
    // Without a payor on the back's billing rules the update would touch no row and the warning
    // below could not be expected.
    ASSERT_GT(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PAYOR WHERE PQRSFUNC_REQUIRED = 'Y'")).toInt(), 0)
        << "the back is billed to a payor";
    std::unique_ptr<TDataSet> c = Check(BackPain, 0);
    EXPECT_EQ(c->FieldByName(QStringLiteral("RESULT"))->AsInteger(), -1);
    // RESULT stays -1, as there is still nothing to report; the payor's requirement changes
    // WARNING alone, from 0 to -1.
    EXPECT_EQ(c->FieldByName(QStringLiteral("WARNING"))->AsInteger(), -1);
    // The knee reports: no warning whatever its payors require.
    Server.Exec(QStringLiteral("UPDATE PAYOR SET PQRSFUNC_REQUIRED = 'Y'"));
    EXPECT_EQ(Check(Knee, 0)->FieldByName(QStringLiteral("WARNING"))->AsInteger(), 0);
}
