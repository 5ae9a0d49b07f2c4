// The detail dialogs' lists on the demo server: a payment's unapplied
// amount, the submission codes of one setting, the delivery methods, the
// default measures, and the incident measure and attachment rows read with
// their archived ones and written back as a delta. The quality-measure and
// functional reporting: what an incident reports and when, the measure fee
// codes and measures of Diego Castillo's knee, its functional fees by
// reporting option, the missing-measures warning, and the commit of a
// reporting batch (with the right to post services only).
#include "KalmoraAppTransportClient.h"
#include "Core/KalmoraServer.h"
#include "DemoServerTest.h"
#include "Catalogue/KalmoraServices.h"
#include "Currency.h"
#include "DB.h"
#include "Variants.h"

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>

#include <memory>

namespace MeasuresServerTestLocal {

// Runs the demo server's operation and lookup queries through a signed-in client and checks the
// answers, using direct SQL on the server to find demo rows, to change them between two queries
// and to see what a call stored. The plain fixture adds a helper that turns one column of a result
// into a list, so row order counts in the comparisons. The second fixture builds on it with
// helpers that ask what an incident reports, list its fee codes and post a service into a batch. A
// posted batch has to be committed before the reporting check takes account of it.
const QString MeasuresOperation = QStringLiteral("SERVICE_OPERATION");
const QString MeasuresLookup = QStringLiteral("SERVICE_LOOKUP");

// Adds a column reader to the demo fixture, which supplies the Server and Client used by the tests
// below.
class MeasuresServer : public TDemoServerTest
{
protected:
    // Walks the dataset from its first row to the end and returns the field's text in row order.
    // The dataset must not be null, and its cursor is left past the last row, so a caller wanting
    // a field afterwards has to move it back.
    QStringList Column(TDataSet *ds, const char *AField)
    {
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QString::fromLatin1(AField))->AsString();
        return out;
    }
};

} // namespace MeasuresServerTestLocal

using namespace MeasuresServerTestLocal;

TEST_F(MeasuresServer, PaymentSubmissionCodesDeliveryMethodsAndDefaultMeasures)
{
    // The payment is found by its header's description, so the test does not depend on the row's
    // ID.
    const int payment = Server.Scalar(QStringLiteral("SELECT P.ID FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = "
                                                     "P.PAYMENTHEADER_ID WHERE H.DESCRIPTION = 'Overpaid co-payment'")).toInt();
    std::unique_ptr<TDataSet> p(Client->OpenQuery(MeasuresOperation, QStringLiteral("PAYMENT"), {QStringLiteral("PaymentID")}, {payment}));
    // Stops the test here, because the next lines read fields of the current row.
    ASSERT_TRUE(p && !p->IsEmpty());
    EXPECT_EQ(p->FieldByName(QStringLiteral("CLIENT_ID"))->AsInteger(), 104);
    EXPECT_EQ(p->FieldByName(QStringLiteral("INCIDENT_ID"))->AsInteger(), 304);
    EXPECT_FALSE(p->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString().isEmpty());
    // The expected amount is parsed from decimal text, so no binary floating-point literal takes
    // part in the comparison.
    EXPECT_EQ(p->FieldByName(QStringLiteral("AMOUNT"))->AsCurrency(), Currency::Parse(QStringLiteral("35.50")));
    // Once applied, nothing is left to transfer.
    Server.Exec(QStringLiteral("UPDATE PAYMENT SET TRANSACTIONFEE_ID = 6403 WHERE ID = ?"), {payment});
    // The update above went straight to the database, so the query is run again to get the amount
    // the server now works out.
    p.reset(Client->OpenQuery(MeasuresOperation, QStringLiteral("PAYMENT"), {QStringLiteral("PaymentID")}, {payment}));
    EXPECT_EQ(p->FieldByName(QStringLiteral("AMOUNT"))->AsCurrency(), Currency());

    std::unique_ptr<TDataSet> codes(
        Client->OpenQuery(MeasuresLookup, QStringLiteral("SUBMISSION_CODE"), {QStringLiteral("SettingID")}, {1}));
    // Codes and note flags are compared in the same row order, so they pair up by position: code 1
    // needs no note, 7 and 8 do.
    EXPECT_EQ(Column(codes.get(), "CODE"), (QStringList{"1", "7", "8"}));
    EXPECT_EQ(Column(codes.get(), "NOTE_REQUIRED"), (QStringList{"N", "Y", "Y"}));
    // A setting without codes gives an empty result and no error, unlike the misnamed parameter
    // below.
    codes.reset(Client->OpenQuery(MeasuresLookup, QStringLiteral("SUBMISSION_CODE"), {QStringLiteral("SettingID")}, {99}));
    EXPECT_TRUE(codes->IsEmpty());
    // The parameter is called Setting here where the query expects SettingID; the call has to
    // throw, not answer with an empty list.
    EXPECT_THROW(Client->OpenQuery(MeasuresLookup, QStringLiteral("SUBMISSION_CODE"), {QStringLiteral("Setting")}, {1}),
                 Exception);

    // The answer is one text of name=number entries separated by CR LF, not a dataset. The first
    // check includes the line break and so fixes the whole first entry; the second looks for its
    // entry at whatever position.
    const QString methods = VarToStr(Client->CallFunc(MeasuresLookup, QStringLiteral("EDI837DeliveryMethod"), {}));
    EXPECT_TRUE(methods.startsWith(QStringLiteral("AA - Available on Request at Provider Site=1\r\n")));
    EXPECT_TRUE(methods.contains(QStringLiteral("FX - By Fax=6")));

    std::unique_ptr<TDataSet> defaults(
        Client->OpenQuery(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("DEFAULT_MEASURES"), {}, {}));
    EXPECT_EQ(Column(defaults.get(), "GROUP_ID"), (QStringList{"1", "2"})) << "the retired default stays out";

    std::unique_ptr<TDataSet> bundle(Client->OpenQuery(MeasuresLookup, QStringLiteral("BUNDLE_3288F"), {}, {}));
    // The two lists pair by row, so both 97161 and 97530 carry the modifier GP.
    EXPECT_EQ(Column(bundle.get(), "CODE"), (QStringList{"97161", "97530"}));
    EXPECT_EQ(Column(bundle.get(), "MODIFIER"), (QStringList{"GP", "GP"}));
}

TEST_F(MeasuresServer, MeasureAndAttachmentRowsKeepTheirArchivedOnesAndTakeADelta)
{
    // One dataset holds both changes of this test, the archived row and the new one, and a single
    // ApplyChange sends them.
    std::unique_ptr<TDataSet> m(Client->OpenQuery(MeasuresOperation, QStringLiteral("UPDATE_INCIDENTMEASURES"),
                                                  {QStringLiteral("IncidentID")}, {301}));
    // With exactly one row to begin with, Edit lands on a known row and the two rows expected at
    // the end are fully accounted for.
    ASSERT_EQ(m->RecordCount(), 1);
    // Archiving is an ordinary edit that sets a flag and a time. The row is not deleted from the
    // dataset, which is why it can still be listed afterwards.
    m->Edit();
    m->FieldByName(QStringLiteral("DELETED"))->SetAsString(QStringLiteral("Y"));
    m->FieldByName(QStringLiteral("DELETE_STAMP"))->SetValue(QDateTime::currentDateTime());
    m->Post();
    m->Append();
    // The key comes from the server's sequence before the row is posted, so the client does not
    // make up an ID that another row may hold.
    m->FieldByName(QStringLiteral("ID"))->SetValue(Client->CallFunc(QStringLiteral("SERVICE_SEQUENCE"),
                                                                    QStringLiteral("GetValue"),
                                                                    {QStringLiteral("SEQ_INCIDENT_MEASURE"), 1}));
    m->FieldByName(QStringLiteral("INCIDENT_ID"))->SetAsInteger(301);
    m->FieldByName(QStringLiteral("MEASURE_GROUPID"))->SetAsInteger(3);
    m->FieldByName(QStringLiteral("DELETED"))->SetAsString(QStringLiteral("N"));
    m->Post();
    // The target is named as service and dataset joined by a dot, the same pair that OpenQuery
    // takes as two arguments.
    Client->ApplyChange(QStringLiteral("SERVICE_OPERATION.UPDATE_INCIDENTMEASURES"), m.get());
    // Fetched anew, so the checks below read what the server stored and not the local edits.
    m.reset(Client->OpenQuery(MeasuresOperation, QStringLiteral("UPDATE_INCIDENTMEASURES"), {QStringLiteral("IncidentID")}, {301}));
    EXPECT_EQ(Column(m.get(), "DELETED"), (QStringList{"Y", "N"})) << "the archived row is still listed";
    // Read together with the flags above: group 2 is the archived row (Y) and group 3 the appended
    // one (N).
    EXPECT_EQ(Column(m.get(), "MEASURE_GROUPID"), (QStringList{"2", "3"}));

    // The demo fee that carries an attachment.
    const int fee = Server.Scalar(QStringLiteral("SELECT MIN(TRANSACTIONFEE_ID) FROM EDI837_ATTACHMENTS")).toInt();
    // Same round trip for attachments, keyed by charge line instead of incident.
    std::unique_ptr<TDataSet> a(Client->OpenQuery(MeasuresOperation, QStringLiteral("EDI837_ATTACHMENTS"),
                                                  {QStringLiteral("TransactionFeeID")}, {fee}));
    // The single existing attachment is the first name expected in the final list.
    ASSERT_EQ(a->RecordCount(), 1);
    a->Append();
    a->FieldByName(QStringLiteral("ID"))->SetValue(Client->CallFunc(QStringLiteral("SERVICE_SEQUENCE"),
                                                                    QStringLiteral("GetValue"),
                                                                    {QStringLiteral("SEQ_EDI837_ATTACHMENT"), 1}));
    a->FieldByName(QStringLiteral("TRANSACTIONFEE_ID"))->SetAsInteger(fee);
    a->FieldByName(QStringLiteral("DELIVERYMETHOD_ID"))->SetAsInteger(2);
    a->FieldByName(QStringLiteral("FILE_NAME"))->SetAsString(QStringLiteral("referral.pdf"));
    a->FieldByName(QStringLiteral("DELETED"))->SetAsString(QStringLiteral("N"));
    a->Post();
    Client->ApplyChange(QStringLiteral("SERVICE_OPERATION.EDI837_ATTACHMENTS"), a.get());
    a.reset(Client->OpenQuery(MeasuresOperation, QStringLiteral("EDI837_ATTACHMENTS"), {QStringLiteral("TransactionFeeID")}, {fee}));
    // The old attachment comes first and the new one second; the append must leave the existing
    // row as it was.
    EXPECT_EQ(Column(a.get(), "FILE_NAME"), (QStringList{"progress-report.pdf", "referral.pdf"}));
}

namespace MeasuresServerTestLocal {

// Two opposite cases: the knee has a measure and functional fees to report, the back has nothing.
constexpr int Knee = 303, BackPain = 301;

// The quality-measure and functional reporting of an incident.
class ReportingFeesServer : public MeasuresServer
{
protected:
    // Asks what an incident has to report. Values match the parameter names by position, and that
    // order differs from this helper's own: Check(303, 1, 5501) sends 5501, 303, 1, -1. A batch of
    // -1 means no batch is given.
    std::unique_ptr<TDataSet> Check(int AIncident, int AForce, int ABatch = -1)
    {
        return std::unique_ptr<TDataSet>(Client->OpenQuery(
            MeasuresOperation, QStringLiteral("CheckIncidentPQRSFunc"),
            {QStringLiteral("BatchID"), QStringLiteral("IncidentID"), QStringLiteral("ForcePQRSFUNC"),
             QStringLiteral("ProviderID")},
            {ABatch, AIncident, AForce, -1}));
    }
    // Lists the fee codes for one reporting option; "P" selects the measure codes and "F" the
    // functional ones, and another kind makes the call throw.
    QStringList FeeCodes(int AIncident, int AOption, const char *AKind)
    {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            MeasuresLookup, QStringLiteral("PQRSFUNC_FEECODES"),
            {QStringLiteral("IncidentID"), QStringLiteral("Option"), QStringLiteral("PQRSFunc")},
            {AIncident, AOption, QString::fromLatin1(AKind)}));
        return Column(ds.get(), "FEE_CODE");
    }
    // Posts one service on the knee, dated 2026-12-01 at location 3, and returns the server's
    // answer. The arguments are positional: counting from 0, the batch is number 31 and billing
    // provider 222 is number 32. The posting stays uncommitted until the batch is committed by a
    // separate call.
    int Post(int ABatch, const char *ACode)
    {
        const int fee = Server.Scalar(QStringLiteral("SELECT ID FROM FEE WHERE CODE = ?"), {QString::fromLatin1(ACode)}).toInt();
        return VarToInt(Client->CallFunc(
            MeasuresOperation, QStringLiteral("CreateTransaction"),
            {-1, Knee, QDate(2026, 12, 1), fee, QString(), 221, 3, 0, 0, 0, 1, QStringLiteral("0.01"),
             QStringLiteral("0.0100"), QStringLiteral("59"), QString(), QString(), QString(), QStringLiteral("N"),
             QStringLiteral("N"), -1, -1, 0, QStringLiteral("0.01"), QStringLiteral("0.0100"), 0, -1, QStringLiteral("N"),
             QStringLiteral("0.01"), QStringLiteral("0.0100"), 0, -1, ABatch, 222, -1, -1, QString()}));
    }
};

} // namespace MeasuresServerTestLocal

TEST_F(ReportingFeesServer, TheKneeReportsItsMeasureAndItsFunctionalFeesByOption)
{
    std::unique_ptr<TDataSet> c = Check(Knee, 0);
    ASSERT_TRUE(c && !c->IsEmpty());
    EXPECT_EQ(c->FieldByName(QStringLiteral("RESULT"))->AsInteger(), 1) << "nothing reported yet: the initial visit";
    EXPECT_EQ(c->FieldByName(QStringLiteral("WARNING"))->AsInteger(), 0);
    EXPECT_EQ(c->FieldByName(QStringLiteral("FUNC_MODIFIER_CODE1"))->AsString(), QStringLiteral("59"));
    // A force value of -1 gives 99, the option whose functional codes are listed further down.
    EXPECT_EQ(Check(Knee, -1)->FieldByName(QStringLiteral("RESULT"))->AsInteger(), 99);
    // Forcing with 1 does not help an incident that has nothing to report: the answer is still -1.
    EXPECT_EQ(Check(BackPain, 1)->FieldByName(QStringLiteral("RESULT"))->AsInteger(), -1) << "the back reports nothing";

    EXPECT_EQ(FeeCodes(Knee, 1, "P"), (QStringList{"1100F", "3288F"}));
    EXPECT_EQ(FeeCodes(Knee, 1, "F"), (QStringList{"G8978", "G8979"}));
    // Option 99 swaps the G codes for two others, the same pair that the discharge query returns
    // below.
    EXPECT_EQ(FeeCodes(Knee, 99, "F"), (QStringList{"97161", "97530"}));
    EXPECT_TRUE(FeeCodes(BackPain, 1, "P").isEmpty());
    EXPECT_ANY_THROW(FeeCodes(Knee, 1, "X"));
    // Here the parameter names are wrong: Kind is unknown and both Option and PQRSFunc are left
    // out.
    EXPECT_ANY_THROW(Client->OpenQuery(MeasuresLookup, QStringLiteral("PQRSFUNC_FEECODES"),
                                       {QStringLiteral("IncidentID"), QStringLiteral("Kind")}, {Knee, 1}));
    std::unique_ptr<TDataSet> discharge(Client->OpenQuery(MeasuresLookup, QStringLiteral("DISCHARGE_PQRSFUNC_FEECODES"),
                                                          {QStringLiteral("IncidentID")}, {Knee}));
    EXPECT_EQ(Column(discharge.get(), "FEE_CODE"), (QStringList{"97161", "97530"}));

    std::unique_ptr<TDataSet> measures(Client->OpenQuery(MeasuresLookup, QStringLiteral("INCIDENT_PQRS_MEASURES"),
                                                         {QStringLiteral("IncidentID"), QStringLiteral("Option")}, {Knee, 1}));
    EXPECT_EQ(Column(measures.get(), "DESCRIPTION"), QStringList{QStringLiteral("Falls: Risk Assessment")});
    // The one measure has the two codes 1100F and 3288F, so no single fee can be filled in and the
    // column reads as empty text.
    EXPECT_EQ(Column(measures.get(), "FEE_ID"), QStringList{QString()}) << "two codes to choose from";
    EXPECT_EQ(Column(measures.get(), "MODIFIER_REQUIRED"), QStringList{QStringLiteral("N")});
    // A measure deleted from the incident is reported no more.
    Server.Exec(QStringLiteral("UPDATE INCIDENT_MEASURE SET DELETED = 'Y' WHERE INCIDENT_ID = ? AND MEASURE_GROUPID = 3"),
                {Knee});
    EXPECT_TRUE(FeeCodes(Knee, 1, "P").isEmpty());
}

TEST_F(ReportingFeesServer, AReportingBatchIsCommittedWithItsDateProvidersAndTheNextVisitIsInterim)
{
    // The number is picked by the test; the server takes it from the posted service.
    const int batch = 5501;
    ASSERT_GT(Post(batch, "G8978"), 0);
    std::unique_ptr<TDataSet> c = Check(Knee, 1, batch);
    // These four values come back from the service just posted, so they show that the check finds
    // the batch by its number.
    EXPECT_EQ(c->FieldByName(QStringLiteral("SERVICE_DATE"))->AsDate(), QDate(2026, 12, 1));
    EXPECT_EQ(c->FieldByName(QStringLiteral("PROVIDER_ID"))->AsInteger(), 221);
    EXPECT_EQ(c->FieldByName(QStringLiteral("BILLINGPROVIDER_ID"))->AsInteger(), 222);
    EXPECT_EQ(c->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->AsInteger(), 3);
    EXPECT_EQ(c->FieldByName(QStringLiteral("RESULT"))->AsInteger(), 1) << "uncommitted postings do not count";
    Client->CallFunc(MeasuresOperation, QStringLiteral("CommitPQRSFuncTransactions"), {batch});
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT BATCH_COMMITTED FROM SERVICE_TRANSACTION WHERE BATCH_ID = ?"), {batch})
                  .toString(),
              QStringLiteral("Y"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PQRSFUNC_BATCH WHERE BATCH_ID = ?"), {batch}).toInt(), 1);
    // The same question without a batch now gives 2 where it gave 1 before: the commit is what
    // moved the incident on.
    EXPECT_EQ(Check(Knee, 1)->FieldByName(QStringLiteral("RESULT"))->AsInteger(), 2);

    // Someone who may not post services commits nothing.
    c.reset();
    const int clerk = Server.AddUser(QStringLiteral("clerk"), QStringLiteral("clerk"), QString(), 1);
    Server.SetPrivilege(clerk, 1, 10011, 0x8000);
    // Replaces the session in Client, so the calls from here on run as the clerk. The dataset
    // obtained through the former session was released before this.
    ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), QStringLiteral("clerk"), QStringLiteral("clerk"), 1));
    // Written straight to the database, so the clerk's missing right cannot get in the way until
    // the commit itself.
    Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (INCIDENT_ID, FEE_ID, BATCH_ID) VALUES (?, 1, 5502)"), {Knee});
    EXPECT_ANY_THROW(Client->CallFunc(MeasuresOperation, QStringLiteral("CommitPQRSFuncTransactions"), {5502}));
    // The row was inserted without a committed flag, so an empty value shows that the refused
    // commit left it alone.
    EXPECT_TRUE(Server.Scalar(QStringLiteral("SELECT BATCH_COMMITTED FROM SERVICE_TRANSACTION WHERE BATCH_ID = 5502"))
                    .toString()
                    .isEmpty());
}

TEST_F(ReportingFeesServer, APayorThatRequiresReportingWarnsOfAnIncidentWithoutMeasures)
{
    // The payors are reached through the incident's billing rules, whose parties may also be
    // people who are not payors; such IDs match no payor row.
    Server.Exec(QStringLiteral("UPDATE PAYOR SET PQRSFUNC_REQUIRED = 'Y' WHERE ID IN (SELECT PARTY_ID FROM BILLING_RULE "
                               "WHERE INCIDENT_ID = ?)"),
                {BackPain});
    // Without a payor marked here, the warning expected below would have nothing to cause it.
    ASSERT_GT(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PAYOR WHERE PQRSFUNC_REQUIRED = 'Y'")).toInt(), 0)
        << "the back is billed to a payor";
    std::unique_ptr<TDataSet> c = Check(BackPain, 0);
    EXPECT_EQ(c->FieldByName(QStringLiteral("RESULT"))->AsInteger(), -1);
    // The incident still reports nothing (-1), but with the requirement set the warning goes from
    // 0 to -1.
    EXPECT_EQ(c->FieldByName(QStringLiteral("WARNING"))->AsInteger(), -1);
    // The knee reports: no warning whatever its payors require.
    Server.Exec(QStringLiteral("UPDATE PAYOR SET PQRSFUNC_REQUIRED = 'Y'"));
    EXPECT_EQ(Check(Knee, 0)->FieldByName(QStringLiteral("WARNING"))->AsInteger(), 0);
}
