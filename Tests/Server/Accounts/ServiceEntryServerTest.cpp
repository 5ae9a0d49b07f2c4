// The service entry functions of the development server: office taxes to
// the cent, the pre-posting check's answers, the incident's special price,
// commits and the services lists that show committed postings only.
#include "KalmoraAppTransportClient.h"
#include "Core/KalmoraServer.h"
#include "DemoServerTest.h"
#include "Catalogue/KalmoraServices.h"
#include "Currency.h"
#include "DB.h"
#include "Variants.h"

#include <QDate>
#include <gtest/gtest.h>

#include <memory>

namespace ServiceEntryServerTestLocal {

// Most calls below go to this service; the tests of LastTransaction name SERVICE_LOOKUP instead.
const QString Operation = QStringLiteral("SERVICE_OPERATION");
// The incident that Taxes, Check and Post all work on, so a test that changes its row changes what
// the helpers see afterwards.
constexpr int BackPainIncident = 301;

// Two routes meet in this fixture. Client goes through the service functions being tested, while
// Server runs SQL straight on the tables to prepare rows and to read back results. That way an
// expectation does not depend on one service function confirming another.
class ServiceEntryServer : public TDemoServerTest
{
protected:
    // Looks the id up by fee code, so the tests do not depend on the numbering of the FEE rows.
    int FeeID(const char *ACode)
    {
        return Server.Scalar(QStringLiteral("SELECT ID FROM FEE WHERE CODE = ?"), {QString::fromLatin1(ACode)}).toInt();
    }

    // Returns one "CODE=0.00" text per row in the order the query delivers them, so comparing the
    // list also checks how many taxes came back. The amount travels as text, which keeps a value
    // such as 10.10 from becoming an inexact binary fraction on the way.
    QStringList Taxes(int AFee, const char *AAmount)
    {
        // Names and values are two parallel lists matched by position; a new parameter must be
        // added at the same place in both. The unique_ptr owns the dataset that OpenQuery hands
        // out.
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            Operation, QStringLiteral("INCIDENT_TAXES"),
            {QStringLiteral("IncidentID"), QStringLiteral("FeeID"), QStringLiteral("Amount")},
            {BackPainIncident, AFee, QString::fromLatin1(AAmount)}));
        QStringList rows;
        for (ds->First(); !ds->Eof(); ds->Next())
            rows << ds->FieldByName(QStringLiteral("TAX_CODE"))->AsString() + QLatin1Char('=')
                        + ds->FieldByName(QStringLiteral("TAX_AMOUNT"))->AsCurrency().FormatFloat(QStringLiteral("0.00"));
        return rows;
    }

    // Returns the bare answer code: 0 lets the posting through, and the tests expect -1, -2 or -3
    // for the different reasons to stop. ATransaction names the service being edited; the default
    // -1 stands for a new one.
    int Check(int AFee, const QDate &ADate, int AProvider, int ATransaction = -1)
    {
        return VarToInt(Client->CallFunc(Operation, QStringLiteral("CheckTransaction"),
                                         {ATransaction, QString::number(BackPainIncident), ADate, AFee, AProvider}));
    }

    // Writes the posting directly into the table, past CheckTransaction and CommitTransaction, so
    // a test can create states such as a second posting on the same day. The amount is fixed at
    // 40; ACommitted is the "Y" or "N" flag that decides whether the posting counts.
    int Post(int AFee, const QString &ADate, const char *ACommitted)
    {
        Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (INCIDENT_ID, FEE_ID, SERVICE_DATE, AMOUNT, "
                                   "BATCH_COMMITTED, VISITS, EXTENSIONTYPE_ID, BATCH_ID) VALUES (?, ?, ?, 40, ?, 1, 6, "
                                   "77)"),
                    {BackPainIncident, AFee, ADate, QString::fromLatin1(ACommitted)});
        // The highest id is the new row only because nothing else inserts between the two
        // statements.
        return Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM SERVICE_TRANSACTION")).toInt();
    }
};

} // namespace ServiceEntryServerTestLocal

using namespace ServiceEntryServerTestLocal;

TEST_F(ServiceEntryServer, OfficeTaxesAreRoundedToTheCentOnTaxedFeesOnly)
{
    const int brace = FeeID("BRACE-RENT"), reeducation = FeeID("97112");
    // The expected amounts fit a rate of 5 percent: 77.88 gives 3.894, which rounds down to 3.89.
    EXPECT_EQ(Taxes(brace, "77.88"), QStringList{QStringLiteral("GST=3.89")});
    EXPECT_EQ(Taxes(brace, "19.47"), QStringList{QStringLiteral("GST=0.97")});
    // 5 percent of 10.10 is exactly 0.505, the tie case; cutting off or rounding half to even
    // would give 0.50.
    EXPECT_EQ(Taxes(brace, "10.10"), QStringList{QStringLiteral("GST=0.51")}) << "half a cent rounds away from zero";
    // A fee without tax still yields its row with 0.00, not an empty list, so a caller finds the
    // tax column either way.
    EXPECT_EQ(Taxes(reeducation, "32"), QStringList{QStringLiteral("GST=0.00")}) << "every column, untaxed";
    EXPECT_EQ(Taxes(-1, "0"), QStringList{QStringLiteral("GST=0.00")});
}

TEST_F(ServiceEntryServer, CheckTransactionAnswersTheReasonToStop)
{
    // The steps build on each other: every Post and the discharge date stay in place for the
    // checks after them, so their order matters.
    const int brace = FeeID("BRACE-RENT");
    const QDate day(2026, 6, 15);
    EXPECT_EQ(Check(brace, day, 221), 0);
    EXPECT_EQ(Check(brace, day, -1), -1) << "no billing provider";
    Post(brace, QStringLiteral("2026-06-15"), "N");
    EXPECT_EQ(Check(brace, day, 221), 0) << "a posting not committed does not count";
    // The id is kept so that a later check can exclude this very posting.
    const int committed = Post(brace, QStringLiteral("2026-06-15"), "Y");
    EXPECT_EQ(Check(brace, day, 221), -3);
    // Same fee, day and provider as the check before, which answered -3; only the transaction id
    // differs, so the posting must not collide with itself.
    EXPECT_EQ(Check(brace, day, 221, committed), 0) << "the service being edited itself";
    // The following day is free, which shows that the -3 belongs to the day. It is also the
    // control for the last check, which repeats this call after the discharge.
    EXPECT_EQ(Check(brace, day.addDays(1), 221), 0);
    // Discharged on 1 June, the incident is closed for a service on 16 June. That day has no
    // committed posting, so the -2 cannot be mixed up with the -3 case.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET DISCHARGE_DATE = '2026-06-01' WHERE ID = ?"), {BackPainIncident});
    EXPECT_EQ(Check(brace, day.addDays(1), 221), -2);
}

TEST_F(ServiceEntryServer, CommitsShowInTheCurrentServicesAndAnUnknownOneFails)
{
    const int brace = FeeID("BRACE-RENT");
    const int open = Post(brace, QStringLiteral("2026-06-15"), "N");
    // A missing dataset becomes -1, which cannot be mistaken for an empty list with 0 records.
    const auto current = [this] {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Operation, QStringLiteral("CURRENT_TRANSACTIONS"),
                                                       {QStringLiteral("IncidentID"), QStringLiteral("TransactionID")},
                                                       {BackPainIncident, -1}));
        return ds ? ds->RecordCount() : -1;
    };
    // Counted after the uncommitted posting exists. If the list showed that posting already, the
    // commit would add nothing and the expected before + 1 would fail.
    const int before = current();
    Client->CallFunc(Operation, QStringLiteral("CommitTransaction"), {open, QStringLiteral("Y"), 0});
    EXPECT_EQ(current(), before + 1);
    // An id without a row has to raise an error; a silent success would tell the user that
    // something was committed.
    EXPECT_THROW(Client->CallFunc(Operation, QStringLiteral("CommitTransaction"), {987654, QStringLiteral("Y"), 0}),
                 std::exception);
    // The unique_ptr frees the dataset should the call return one instead of throwing.
    EXPECT_THROW(std::unique_ptr<TDataSet>(Client->OpenQuery(QStringLiteral("SERVICE_LOOKUP"),
                                                             QStringLiteral("LastTransaction"),
                                                             {QStringLiteral("ClientID"), QStringLiteral("Client")},
                                                             {101, 101})),
                 std::exception)
        << "a parameter that matches nothing";
}

TEST_F(ServiceEntryServer, TheIncidentsOwnPriceIsASpecialPrice)
{
    const int brace = FeeID("BRACE-RENT");
    // Ties the price of 80 to this one fee on the incident, the same fee the query below asks
    // about.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET FEE_ID = ?, FEE_PRICE = 80 WHERE ID = ?"), {brace, BackPainIncident});
    // Rate is passed as an empty QVariant, so the 80 in the answer cannot be an echo of the
    // argument and has to come from the incident's row.
    std::unique_ptr<TDataSet> ds(Client->OpenQuery(
        Operation, QStringLiteral("INCIDENT_RATE"),
        {QStringLiteral("IncidentID"), QStringLiteral("FeePackageID"), QStringLiteral("FeeID"), QStringLiteral("Rate"),
         QStringLiteral("Duration"), QStringLiteral("Visits"), QStringLiteral("Quantity"), QStringLiteral("Units"),
         QStringLiteral("PayorID")},
        {BackPainIncident, -1, brace, QVariant(), 0, 1, 1, 1, 251}));
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("RATE"))->AsCurrency(), Currency(80));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("SPECIAL"))->AsString(), QStringLiteral("Y"));
}

TEST_F(ServiceEntryServer, WhatHangsOnAServiceIsNamedAndItsDeletionTakesItsLines)
{
    const int brace = FeeID("BRACE-RENT");
    const int service = Post(brace, QStringLiteral("2026-06-15"), "Y");
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT) VALUES (88001, ?, 101, 20)"),
                {service});
    Server.Exec(QStringLiteral("INSERT INTO INVOICE (ID, INVOICE_NO, INVOICE_DATE, AMOUNT) VALUES (9201, 4711, "
                               "'2026-06-20', 20)"));
    Server.Exec(QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, AMOUNT) VALUES (9201, ?, 20)"), {service});
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, INCIDENT_ID, AMOUNT, PAYMENT_DATE) VALUES (9301, ?, "
                               "'20', '2026-06-21')"),
                {BackPainIncident});
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT) VALUES (9301, 88001, '20')"));
    // Collects the numbers of whatever still refers to the service. Only the payments switch
    // varies; invoices are always asked for.
    const auto hanging = [&](const char *APayments) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            Operation, QStringLiteral("VALIDATE_TRANSACTION"),
            {QStringLiteral("TransactionID"), QStringLiteral("ShowPayments"), QStringLiteral("ShowInvoices")},
            {service, QLatin1String(APayments), QStringLiteral("Y")}));
        QStringList numbers;
        for (ds->First(); !ds->Eof(); ds->Next())
            numbers << ds->FieldByName(QStringLiteral("TRANSACTION_NO"))->AsString();
        return numbers;
    };
    // 4711 is the invoice's INVOICE_NO, not its id 9201, whereas a payment is named by its header
    // id 9301. Comparing lists also fixes the order, invoice first.
    EXPECT_EQ(hanging("Y"), (QStringList{QStringLiteral("4711"), QStringLiteral("9301")}));
    EXPECT_EQ(hanging("N"), QStringList{QStringLiteral("4711")});

    // Read before the deletion as the counterpart of the last expectation: the same query finds
    // one row now and none afterwards.
    std::unique_ptr<TDataSet> row(
        Client->OpenQuery(Operation, QStringLiteral("TRANSACTION"), {QStringLiteral("TransactionID")}, {service}));
    ASSERT_EQ(row->RecordCount(), 1);
    // Post writes no client, so 101 is not simply a value read back from the insert.
    EXPECT_EQ(row->FieldByName(QStringLiteral("CLIENT_ID"))->AsInteger(), 101);
    EXPECT_EQ(row->FieldByName(QStringLiteral("FEE_ID"))->AsInteger(), brace);

    Client->CallFunc(Operation, QStringLiteral("DeleteTransaction"), {service});
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSACTION_FEE WHERE TRANSACTION_ID = ?"), {service}).toInt(), 0);
    // What was paid on it is the payment's unapplied money again, not lost with the line.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COALESCE(TRANSACTIONFEE_ID, 0) || ':' || COALESCE(DELETED, 'N') || ':' || "
                                           "AMOUNT FROM PAYMENT WHERE PAYMENTHEADER_ID = 9301"))
                  .toString(),
              QStringLiteral("0:N:20"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICE_LINE WHERE TRANSACTION_ID = ?"), {service}).toInt(), 0);
    // Deleting the service a second time must fail, and so must the update that follows, instead
    // of quietly touching no rows.
    EXPECT_THROW(Client->CallFunc(Operation, QStringLiteral("DeleteTransaction"), {service}), std::exception);
    EXPECT_THROW(Client->CallFunc(Operation, QStringLiteral("UpdateTransaction"),
                                  {service, QString(), 0, 0, 0, QStringLiteral("N"), QStringLiteral("N"), QString(),
                                   QString(), QString(), QString(), QStringLiteral("N")}),
                 std::exception);
    // Unlike the two calls above, reading a deleted service is no error: the query answers with an
    // empty dataset.
    std::unique_ptr<TDataSet> gone(
        Client->OpenQuery(Operation, QStringLiteral("TRANSACTION"), {QStringLiteral("TransactionID")}, {service}));
    EXPECT_EQ(gone->RecordCount(), 0);
}

// A re-posted service invalidates the invoices that held it, as the user was
// asked; an invoice that never held it stays.
TEST_F(ServiceEntryServer, ARepostedServiceInvalidatesTheInvoicesThatHeldIt)
{
    const int brace = FeeID("BRACE-RENT");
    const int edited = Post(brace, QStringLiteral("2026-06-15"), "Y");
    const int kept = Post(brace, QStringLiteral("2026-06-16"), "Y");
    // Invoice 4721 holds both services, 40 + 40 = 80, and 4722 only the one that is kept. Sharing
    // the kept service shows that invalidation goes by the deleted service alone and does not
    // spread to other invoices.
    Server.Exec(QStringLiteral("INSERT INTO INVOICE (ID, INVOICE_NO, INVOICE_DATE, AMOUNT) VALUES (9211, 4721, "
                               "'2026-06-20', 80), (9212, 4722, '2026-06-20', 40)"));
    Server.Exec(QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, AMOUNT) VALUES (9211, ?, 40), "
                               "(9211, ?, 40), (9212, ?, 40)"),
                {edited, kept, kept});

    Client->CallFunc(Operation, QStringLiteral("DeleteTransaction"), {edited});
    // The subquery puts the invoices in id order before they are joined into one text, and
    // COALESCE reads an unset DELETED as "N".
    EXPECT_EQ(Server
                  .Scalar(QStringLiteral("SELECT GROUP_CONCAT(INVOICE_NO || ':' || COALESCE(DELETED, 'N')) FROM "
                                         "(SELECT * FROM INVOICE WHERE ID IN (9211, 9212) ORDER BY ID)"))
                  .toString(),
              QStringLiteral("4721:Y,4722:N"));
}

// An entry charged from a progress note starts on the note's incident, day
// and provider; a note that is not there, or is another incident's, is
// refused instead of being charged to whatever the other arguments name.
// The forced measure entry is offered for an incident with quality measures
// attached, not for every incident once the practice has measure fees.
TEST_F(ServiceEntryServer, TheMeasureCountIsTheIncidentsOwn)
{
    // Only the incident is given; the other ids are -1. A missing or empty answer yields -1, so
    // the 0 expected at the end proves that a row came back with a count of zero.
    const auto count = [this](int AIncident) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("LastTransaction"),
            {QStringLiteral("ApptID"), QStringLiteral("ProgressNoteID"), QStringLiteral("ClientID"),
             QStringLiteral("IncidentID"), QStringLiteral("CheckModifiers"), QStringLiteral("UserID")},
            {-1, -1, -1, AIncident, QStringLiteral("Y"), 1}));
        return ds && !ds->IsEmpty() ? ds->FieldByName(QStringLiteral("MEASURE_COUNT"))->AsInteger() : -1;
    };
    const int knee = 303; // the demo's falls measure hangs on Diego Castillo's knee
    // The expected count is taken from the table, leaving out deleted rows, so it follows the demo
    // data when that changes.
    const int measures = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT_MEASURE WHERE INCIDENT_ID = ? AND "
                                                      "COALESCE(DELETED, 'N') <> 'Y'"),
                                       {knee})
                             .toInt();
    // Without at least one measure the comparison below could pass as 0 equals 0 and prove
    // nothing.
    ASSERT_GT(measures, 0);
    EXPECT_EQ(count(knee), measures);
    // The knee's measures stay in place, so a count taken over all incidents would not be 0 here.
    Server.Exec(QStringLiteral("DELETE FROM INCIDENT_MEASURE WHERE INCIDENT_ID = ?"), {BackPainIncident});
    EXPECT_EQ(count(BackPainIncident), 0);
}

TEST_F(ServiceEntryServer, LastTransactionChargesTheProgressNotesIncidentDayAndProvider)
{
    // Any incident but the note's own will do; the ordering makes the choice repeatable.
    const int other = Server.Scalar(QStringLiteral("SELECT ID FROM INCIDENT WHERE ID <> ? ORDER BY ID LIMIT 1"),
                                    {BackPainIncident})
                          .toInt();
    // A missing second incident would turn into id 0, and the last expectation would then no
    // longer test a note of another incident.
    ASSERT_GT(other, 0);
    // The note carries a fixed day and provider that the calls below never pass, so finding them
    // in the answer shows they were read from the note.
    Server.Exec(QStringLiteral("INSERT INTO PROGRESS_NOTE (ID, INCIDENT_ID, SERVICE_DATE, PROVIDER_ID) VALUES (9001, ?, "
                               "'2026-05-04', 221)"),
                {BackPainIncident});
    const auto open = [this](int ANote, int AClient, int AIncident) {
        return std::unique_ptr<TDataSet>(Client->OpenQuery(
            QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("LastTransaction"),
            {QStringLiteral("ApptID"), QStringLiteral("ProgressNoteID"), QStringLiteral("ClientID"),
             QStringLiteral("IncidentID"), QStringLiteral("CheckModifiers"), QStringLiteral("UserID")},
            {-1, ANote, AClient, AIncident, QStringLiteral("Y"), 1}));
    };
    // The note has to lead to the same result whether the incident is left open with -1 or named
    // correctly.
    for (const int incident : {-1, BackPainIncident}) {
        std::unique_ptr<TDataSet> ds = open(9001, -1, incident);
        ASSERT_TRUE(ds);
        // An empty dataset would skip the loop below and pass without checking a single row.
        ASSERT_GT(ds->RecordCount(), 0);
        for (ds->First(); !ds->Eof(); ds->Next()) {
            EXPECT_EQ(ds->FieldByName(QStringLiteral("INCIDENT_ID"))->AsInteger(), BackPainIncident) << incident;
            EXPECT_EQ(ds->FieldByName(QStringLiteral("SERVICE_DATE"))->AsDateTime().date(), QDate(2026, 5, 4));
            EXPECT_EQ(ds->FieldByName(QStringLiteral("PROVIDER_ID"))->AsInteger(), 221);
            // The client was passed as -1, so a positive id must have been filled in by the
            // server.
            EXPECT_GT(ds->FieldByName(QStringLiteral("CLIENT_ID"))->AsInteger(), 0);
        }
    }
    {
        // The same call without a note, as a contrast: the incident alone must not bring in the
        // note's day, 4 May 2026.
        std::unique_ptr<TDataSet> ds = open(-1, -1, BackPainIncident);
        ASSERT_TRUE(ds);
        ds->First();
        EXPECT_EQ(ds->FieldByName(QStringLiteral("SERVICE_DATE"))->AsDateTime().date(), QDate::currentDate())
            << "without a note the entry is for today";
    }
    EXPECT_THROW(open(987654, -1, -1), std::exception) << "a note that does not exist";
    // The note and the incident both exist here; it is their mismatch that has to be refused.
    EXPECT_THROW(open(9001, -1, other), std::exception) << "a note of another incident";
}
