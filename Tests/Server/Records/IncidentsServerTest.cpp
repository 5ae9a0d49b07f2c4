// The incidents area of the development server: booking requests kept and
// numbered, the rights every write checks, deleting that keeps a client's
// last and booked incidents, copying, the referral search, the rate and the
// first progress note of an incident.
#include "KalmoraAppTransportClient.h"
#include "Core/KalmoraServer.h"
#include "Accounts/KalmoraServer.Payments.h"
#include "Catalogue/KalmoraServices.h"
#include "Currency.h"
#include "Variants.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>

namespace IncidentsServerTestLocal {

// The service name that the tests pass to Call and OpenQuery. It is also the prefix of the target
// in ApplyChange, as in "SERVICE_CONTACT.PAYOR_DETAIL".
const QString Contact = QStringLiteral("SERVICE_CONTACT");

// Each test gets its own instance, so its own server and database rows, and ends up with no trace
// of the tests before it. A test works on two levels: Client goes through the services under the
// rights of whoever is signed in, while Server.Exec and Server.Scalar run SQL directly to lay out
// rows and to read back what a call really stored.
class IncidentsServer : public ::testing::Test
{
protected:
    // Declared before Client, so it is destroyed after it: the connection goes down while its
    // server still exists.
    TKalmoraServer Server;
    // Replaced by each SignIn, so a test has one signed-in user at a time.
    std::unique_ptr<TKalmoraAppTransportClient> Client;

    // The order matters: the server is started before the sign-in, which needs its port. If the
    // sign-in fails here, gtest does not run the test body.
    void SetUp() override
    {
        InstallKalmoraServiceRegistry();
        // ":memory:" is SQLite's name for a database held in memory. The port is passed as 0 and
        // the real one is read back with Server.Port() when a client connects.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        SignIn(QStringLiteral("admin"), QStringLiteral("admin"));
    }

    // Switches the test to another user by building a new client. The assertion at the end leaves
    // just this method, so a caller that must not go on after a failed login wraps the call in
    // ASSERT_NO_FATAL_FAILURE.
    void SignIn(const QString &AUser, const QString &APassword)
    {
        Client = std::make_unique<TKalmoraAppTransportClient>();
        Client->SetHeartbeatInterval(60);
        Client->Start(QStringLiteral("localhost"), Server.Port());
        Client->Login(AUser, APassword, 1, 2);
        // An empty session means the login did not take. Client has already been replaced by then,
        // so the former user's session is gone as well.
        ASSERT_FALSE(Client->Session().isEmpty());
    }

    // Calls a service function as the signed-in user. A refusal reaches the test either as an
    // exception or as a special return value such as 0, -1 or -3, depending on the function.
    QVariant Call(const QString &AService, const QString &AFunc, const QVariantList &AArgs)
    {
        return Client->CallFunc(AService, AFunc, AArgs);
    }

    // Rows of a query as "ID:column" for one column.
    QStringList Rows(const QString &AFunc, const QStringList &AParams, const QVariantList &AArgs, const QString &AColumn)
    {
        // The data set returned by OpenQuery belongs to the caller, hence the unique_ptr here and
        // in the tests.
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Contact, AFunc, AParams, AArgs));
        QStringList out;
        // A missing data set gives the same empty list as a query without rows, so an expected
        // empty list does not tell the two apart.
        if (!ds)
            return out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QStringLiteral("ID"))->AsString() + QLatin1Char(':')
                       + ds->FieldByName(AColumn)->AsString();
        // The rows keep the order of the data set, so comparing with a list of several rows would
        // also test the order.
        return out;
    }
};

// Each of the three modules gets a user of its own, so a right granted in one turn cannot help the
// next one.
TEST_F(IncidentsServer, TheEditorsAndTheDocumentsViewLogWhatTheyOpen)
{
    // A clinician whose rights cover only the note editor, the document editor
    // or the client documents view still leaves a trace of what was opened.
    for (const int module : {10014, 10016, 10017}) {
        const QString name = QStringLiteral("viewer%1").arg(module);
        // AddUser returns the new user's ID, which SetPrivilege takes together with the office,
        // the module and the mask of rights.
        Server.SetPrivilege(Server.AddUser(name, name, name, 1), 1, module, 0x8000 | 1);
        ASSERT_NO_FATAL_FAILURE(SignIn(name, name));
        // Emptied in each turn, so that the count of 1 below can come just from this turn's call.
        Server.Exec(QStringLiteral("DELETE FROM DOCUMENT_VIEW_LOG"));
        EXPECT_NO_THROW(Call(QStringLiteral("SERVICE_DOCUMENTATION"), QStringLiteral("LogDocument"),
                             {-1, 815, QDateTime::currentDateTime(), 0, 0}))
            << module;
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_VIEW_LOG")).toInt(), 1) << module;
    }
}

} // namespace IncidentsServerTestLocal

using namespace IncidentsServerTestLocal;

// Deleting reports how many incidents it really removed and silently passes over those that must
// stay, so the returned count is as much under test as the rows.
TEST_F(IncidentsServer, DeletingKeepsTheLastAndTheBookedIncidentsAndCopyingMakesANewOne)
{
    // Client 102 has one incident: it stays.
    EXPECT_EQ(VarToInt(Call(Contact, QStringLiteral("DeleteIncidents"), {QStringLiteral("302")})), 0);
    // Client 101 has two: the booked one stays, then the other may go. The demo
    // book may have booked the client's first incident, depending on which area
    // laid out its rows first; this test books its own.
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET INCIDENT_ID = NULL WHERE INCIDENT_ID = 300"));
    // A booking for incident 301, which makes it the one of client 101's two incidents that has to
    // stay.
    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (ID, LOCATION_ID, RESOURCE_ID, CLIENT_ID, INCIDENT_ID, "
                               "APPOINTMENT_DATE, START_TIME, DURATION) VALUES (9001, 1, 1, 101, 301, '2026-12-20', 540, 30)"));
    // Both incidents are asked for and one is removed: 301 is held by appointment 9001, 300 has
    // had its bookings cleared above. The kept 301 comes first in the list, so meeting it must not
    // stop the rest.
    EXPECT_EQ(VarToInt(Call(Contact, QStringLiteral("DeleteIncidents"), {QStringLiteral("301,300")})), 1);
    // Deleting marks the row and leaves it in the table, which is why it can still be read here.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DELETED FROM INCIDENT WHERE ID = 300")).toString(), QStringLiteral("Y"));
    // The query for the client's incidents leaves out the row marked deleted.
    EXPECT_EQ(Rows(QStringLiteral("INCIDENT"), {QStringLiteral("ClientID")}, {101}, QStringLiteral("DESCRIPTION")),
              QStringList{QStringLiteral("301:Low back pain")});

    // The last argument is put in front of the copied description: "Low back pain" becomes ">> Low
    // back pain".
    const int copy = VarToInt(Call(Contact, QStringLiteral("CopyCreateIncident"), {301, QStringLiteral("N"), QStringLiteral(">> ")}));
    // Fatal on failure, because the checks below look the new row up by this ID.
    ASSERT_GT(copy, 310);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DESCRIPTION FROM INCIDENT WHERE ID = ?"), {copy}).toString(),
              QStringLiteral(">> Low back pain"));
    // The copy takes over the referral source of the incident it was made from.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT REFERRALSOURCE_ID FROM INCIDENT WHERE ID = ?"), {copy}).toInt(), 201);
    // Copying an incident that does not exist answers 0 and does not throw.
    EXPECT_EQ(VarToInt(Call(Contact, QStringLiteral("CopyCreateIncident"), {99999, QStringLiteral("N"), QStringLiteral(">> ")})), 0);
    // Activating only takes the client's own incidents.
    EXPECT_EQ(VarToInt(Call(Contact, QStringLiteral("ActivateClientIncident"), {101, 302})), 0);
    // On success the answer is the ID of the activated incident; the 0 above is the refusal, since
    // 302 belongs to client 102.
    EXPECT_EQ(VarToInt(Call(Contact, QStringLiteral("ActivateClientIncident"), {101, copy})), copy);
}

// A discharge needs the discharge dialog's right; the future appointments it
// drops stay in the book's history marked deleted, and the answer names the
// client's messaging ID so that the service hears of the discharge.
TEST_F(IncidentsServer, DischargingNeedsItsRightKeepsDroppedAppointmentsAndNamesTheMessagingClient)
{
    // Five days ahead, so that the appointment lies after the discharge, which is dated today.
    const QString day = QDate::currentDate().addDays(5).toString(Qt::ISODate);
    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (ID, LOCATION_ID, RESOURCE_ID, CLIENT_ID, INCIDENT_ID, "
                               "APPOINTMENT_DATE, START_TIME, DURATION) VALUES (9101, 1, 1, 101, 301, ?, 540, 30)"),
                {day});
    // Gives the client a recognisable messaging ID; the successful discharge at the end must
    // return this 7741.
    Server.Exec(QStringLiteral("UPDATE CONTACT SET WC_ID = 7741 WHERE ID = 101"));
    // The same arguments serve the refused and the granted call, so the difference in outcome
    // comes from the user's rights.
    const QVariantList discharge{301, 101, QVariant(), QDate::currentDate(), QVariant(), QVariant(), QStringLiteral("Done"),
                                 QStringLiteral("Y"), QStringLiteral("N")};
    // Sums up both records in one string: discharge date, deleted mark and number of appointment
    // rows. An open incident with its booking intact reads "-|N|1". The COALESCE calls are needed
    // because joining a NULL with || would make the whole string NULL.
    const auto state = [this] {
        return Server.Scalar(QStringLiteral("SELECT COALESCE(I.DISCHARGE_DATE, '-') || '|' || COALESCE(A.DELETED, 'N') || "
                                            "'|' || (SELECT COUNT(*) FROM APPOINTMENT WHERE ID = 9101) FROM INCIDENT I, "
                                            "APPOINTMENT A WHERE I.ID = 301 AND A.ID = 9101"))
            .toString();
    };
    // Taken before the refused call, so that the comparison does not depend on what the incident
    // held to begin with.
    const QString before = state();
    const int clerk = Server.AddUser(QStringLiteral("dclerk"), QStringLiteral("dclerk-pw1!"), QString(), 1);
    // The clerk may work with the client record, but does not hold the discharge right 21140 yet.
    Server.SetPrivilege(clerk, 1, 10011, 0x8000 | 1 | 2);
    SignIn(QStringLiteral("dclerk"), QStringLiteral("dclerk-pw1!"));
    EXPECT_THROW(Call(Contact, QStringLiteral("DischargeIncident"), discharge), std::exception);
    // A refusal must come before any write: neither the incident nor the appointment may have been
    // half changed.
    EXPECT_EQ(state(), before);

    // Adds the missing right and nothing else. The clerk then signs in again, so the second
    // attempt runs in a session opened with the right in place.
    Server.SetPrivilege(clerk, 1, 21140, 0x8000);
    SignIn(QStringLiteral("dclerk"), QStringLiteral("dclerk-pw1!"));
    EXPECT_EQ(VarToInt(Call(Contact, QStringLiteral("DischargeIncident"), discharge)), 7741);
    // The date is set and the appointment is marked "Y", while the count of 1 shows that its row
    // was not removed.
    EXPECT_EQ(state(), QDate::currentDate().toString(Qt::ISODate) + QStringLiteral("|Y|1"));
}

// Looked-up columns arrive with the incident row itself, and the division's billing office must
// agree with what the separate lookup call answers.
TEST_F(IncidentsServer, IncidentRowsCarryTheLookedUpNamesAndUnknownParametersAreRefused)
{
    // Division 3 is chosen because it has a billing office of its own, number 2, which the row and
    // the lookup below must both give.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET DIVISION_ID = 3 WHERE ID = 301"));
    std::unique_ptr<TDataSet> ds(Client->OpenQuery(Contact, QStringLiteral("INCIDENT_DETAIL"), {QStringLiteral("IncidentID")}, {301}));
    // Fatal, because the lines below read fields of the current row.
    ASSERT_TRUE(ds && !ds->IsEmpty());
    EXPECT_EQ(ds->FieldByName(QStringLiteral("REFERRAL_TYPE"))->AsString(), QStringLiteral("DR"));
    EXPECT_FALSE(ds->FieldByName(QStringLiteral("REFERRAL_SOURCE"))->AsString().isEmpty());
    EXPECT_EQ(ds->FieldByName(QStringLiteral("DIVISION_BILLINGLOCATIONID"))->AsInteger(), 2);
    EXPECT_EQ(VarToInt(Call(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("DivisionBillingLocation"), {3})), 2);
    // -1 is the answer for a division without a billing office to name, so a caller has to test
    // for it before using the result as an ID.
    EXPECT_EQ(VarToInt(Call(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("DivisionBillingLocation"), {1})), -1);
    // The value would be fine under the name ClientID. An unknown name has to throw, since a
    // filter quietly dropped would return rows nobody asked for.
    EXPECT_THROW(Client->OpenQuery(Contact, QStringLiteral("INCIDENT"), {QStringLiteral("PatientID")}, {101}), std::exception);
}

// The name searched for is taken from the rows themselves, so this part of the test does not
// depend on how any doctor is called.
TEST_F(IncidentsServer, ReferralSearchesFindContactsOfTheTabsKindByNameAndPhone)
{
    const QStringList doctors = Rows(QStringLiteral("CONTACT"), {QStringLiteral("ContactType")}, {QStringLiteral("DR")},
                                     QStringLiteral("DISPLAY_NAME"));
    // Calling first() on an empty list is not allowed, so the test stops here if there are no
    // doctors.
    ASSERT_FALSE(doctors.isEmpty());
    // Takes everything after the first colon of "ID:name", so a name that contains a colon itself
    // stays whole.
    const QString first = doctors.first().section(QLatin1Char(':'), 1);
    // Searches by the first three letters in capitals, so the match must work on a part of the
    // name and ignore case.
    const QStringList byName = Rows(QStringLiteral("CONTACTBYNAME"), {QStringLiteral("ContactType"), QStringLiteral("Name")},
                                    {QStringLiteral("DR"), first.left(3).toUpper()}, QStringLiteral("DISPLAY_NAME"));
    EXPECT_TRUE(byName.contains(doctors.first()));
    // The same letters under another contact type must not bring up the doctor: both conditions
    // have to hold together.
    EXPECT_TRUE(Rows(QStringLiteral("CONTACTBYNAME"), {QStringLiteral("ContactType"), QStringLiteral("Name")},
                     {QStringLiteral("XX"), first.left(3).toUpper()}, QStringLiteral("DISPLAY_NAME"))
                    .filter(first)
                    .isEmpty());
    // Other contacts by a part of their number, as typed.
    EXPECT_EQ(Rows(QStringLiteral("CONTACTBYPHONE"), {QStringLiteral("ContactType"), QStringLiteral("Phone")},
                   {QStringLiteral("XX"), QStringLiteral("(217) 555-0221")}, QStringLiteral("COMPANY_NAME")),
              QStringList{QStringLiteral("213:Midwest Casualty")});
}

// Covers the rate computed for a visit and then the ways in which starting a progress note can be
// turned down, each with its own negative number.
TEST_F(IncidentsServer, RateAndProgressNote)
{
    std::unique_ptr<TDataSet> rate(Client->OpenQuery(
        QStringLiteral("SERVICE_OPERATION"), QStringLiteral("INCIDENT_RATE"),
        {QStringLiteral("IncidentID"), QStringLiteral("FeePackageID"), QStringLiteral("FeeID"), QStringLiteral("Rate"),
         QStringLiteral("Duration"), QStringLiteral("Visits"), QStringLiteral("Quantity"), QStringLiteral("Units"),
         QStringLiteral("PayorID")},
        {301, 0, 0, QStringLiteral("80"), 30, 1, 1, 1, -1}));
    // Fatal, because a null or empty data set could not be read below.
    ASSERT_TRUE(rate && !rate->IsEmpty());
    EXPECT_EQ(rate->FieldByName(QStringLiteral("RATE"))->AsCurrency(), Currency(80));
    // 80 for 30 minutes makes 80 * 60 / 30 = 160 an hour.
    EXPECT_EQ(rate->FieldByName(QStringLiteral("HOURLY_RATE"))->AsCurrency(), Currency(160));
    EXPECT_EQ(rate->FieldByName(QStringLiteral("SPECIAL"))->AsString(), QStringLiteral("N"));

    // Kept as a list, because the same request is sent again at the end by a user who may no
    // longer make it.
    const QVariantList args{301, -1, -1, QDate(2026, 12, 1), QStringLiteral("N"), 0, -1};
    const int note = VarToInt(Call(QStringLiteral("SERVICE_DOCUMENTATION"), QStringLiteral("CreateProgressNote"), args));
    // A positive answer is the ID of the new note; the refusals below are negative.
    EXPECT_GT(note, 0);
    // Takes the provider away from incident 302, so that there is nobody to start the note for.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET PRIMARY_PROVIDERID = NULL WHERE ID = 302"));
    QVariantList noProvider = args;
    // Changes just the incident in the copied arguments; the date and the rest stay as in the call
    // that succeeded.
    noProvider[0] = 302;
    // -1 reports the missing provider, as distinct from the -3 for a missing right below.
    EXPECT_EQ(VarToInt(Call(QStringLiteral("SERVICE_DOCUMENTATION"), QStringLiteral("CreateProgressNote"), noProvider)), -1);
    // A provider may not start another provider's note without the right to
    // other providers' notes.
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = 222 WHERE NAME = 'admin'"));
    // Has no condition on the user, so the right is withdrawn from everyone who holds it,
    // whichever way admin came by it.
    Server.Exec(QStringLiteral("UPDATE KALMORA_PRIVILEGES SET ACCESS_PRIVILEGE = 'N' WHERE ACTION_ID = 21502"));
    // These arguments succeeded above. The client has not signed in again, so both changes have to
    // count in the running session.
    EXPECT_EQ(VarToInt(Call(QStringLiteral("SERVICE_DOCUMENTATION"), QStringLiteral("CreateProgressNote"), args)), -3);
}

// Follows one payment through its stages: entered, committed, applied to fee lines and set free
// again when the services are rolled back. The balance is read after each stage, so the order of
// the calls is part of the test.
TEST_F(IncidentsServer, PaymentsCountOnceCommittedAndABatchOfServicesCanBeTakenBack)
{
    const QString op = QStringLiteral("SERVICE_OPERATION");
    // Services of committed batches with the client's fee lines.
    Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, BATCH_ID, BATCH_COMMITTED, SERVICE_DATE) "
                               "VALUES (7001, 301, 55, 'Y', '2026-11-01'), (7002, 301, 55, 'Y', '2026-11-02'), (7003, 301, "
                               "56, 'Y', '2026-11-03')"));
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT) VALUES (8001, 7001, "
                               "101, 10), (8002, 7002, 101, 10), (8003, 7003, 101, 10)"));
    const QVariantList payment{-1, 1, 101, 301, QString(), 101, QStringLiteral("12.5"), QDate(2026, 12, 1), 1,
                               QStringLiteral("cash"), QStringLiteral("Y"), QString(), QString(), QString(), 0,
                               QString(), QString()};
    const QString answer = VarToStr(Call(op, QStringLiteral("ApplyIncidentPayment"), payment));
    // The number of the payment stands before the "=" of the answer; it is what CommitPayment
    // takes.
    const int header = answer.section(QLatin1Char('='), 0, 0).toInt();
    // Without a valid number the commit below would have nothing to work on, so the test stops and
    // prints the answer.
    ASSERT_GT(header, 0) << answer.toStdString();
    EXPECT_EQ(VarToCurrency(Call(op, QStringLiteral("GetIncidentClientOverpayment"), {301, QString()})), Currency())
        << "not committed yet";
    // Until this call the payment is recorded but does not count as the client's money.
    Call(op, QStringLiteral("CommitPayment"), {header});
    EXPECT_EQ(VarToCurrency(Call(op, QStringLiteral("GetIncidentClientOverpayment"), {301, QString()})),
              Currency::Parse(QStringLiteral("12.5")));
    // The unapplied money pays the first line in full and the second in part.
    Call(op, QStringLiteral("ApplyEntryOverpayment"), {301, QStringLiteral("8002,8001"), QStringLiteral("A")});
    EXPECT_EQ(VarToCurrency(Call(op, QStringLiteral("GetIncidentClientOverpayment"), {301, QString()})), Currency());
    // Reads the amounts still due through the ledger itself, on the server's own database.
    Server.Run([](QSqlDatabase &db) {
        EXPECT_EQ(KalmoraPaymentLedger::FeeLineDue(db, 8001), Currency());
        // 10 less the 2.5 that was left over after the first line.
        EXPECT_EQ(KalmoraPaymentLedger::FeeLineDue(db, 8002), Currency::Parse(QStringLiteral("7.5")));
    });

    // The services are counted as not invoiced, then taken back.
    EXPECT_EQ(VarToInt(Call(op, QStringLiteral("GetUnbilledServiceCountByIncident"), {301, QString()})), 3);
    // A list of fee lines narrows the count to the services of those lines, here 7003 alone; the
    // empty string above sets no such limit.
    EXPECT_EQ(VarToInt(Call(op, QStringLiteral("GetUnbilledServiceCountByIncident"), {301, QStringLiteral("8003")})), 1);
    // The same three services, counted by the party that owes them and not by the incident.
    EXPECT_EQ(VarToInt(Call(op, QStringLiteral("GetUnbilledServiceCountByParty"), {101})), 3);
    // The answer is the number of services taken back: 7001 and 7002 of batch 55.
    EXPECT_EQ(VarToInt(Call(op, QStringLiteral("RollbackTransactions"), {55})), 2);
    // Service 7003 remains, since it belongs to batch 56.
    EXPECT_EQ(VarToInt(Call(op, QStringLiteral("GetUnbilledServiceCountByIncident"), {301, QString()})), 1);
    // The 10 and the 2.5 applied above come back together as 12.5.
    EXPECT_EQ(VarToCurrency(Call(op, QStringLiteral("GetIncidentClientOverpayment"), {301, QString()})),
              Currency::Parse(QStringLiteral("12.5")))
        << "what paid the services taken back is unapplied money again";
    // No payment may remain attached to the lines that were taken back. COALESCE counts a row
    // without a deleted mark as a live one.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PAYMENT WHERE TRANSACTIONFEE_ID IN (8001, 8002) AND "
                                           "COALESCE(DELETED, 'N') <> 'Y'"))
                  .toInt(),
              0);
    // Batch numbers are handed out one after the other, so two calls in a row must differ by
    // exactly 1.
    const int batch = VarToInt(Call(op, QStringLiteral("CreateInvoiceBatch"), {QString(), QStringLiteral("I")}));
    EXPECT_EQ(VarToInt(Call(op, QStringLiteral("CreateInvoiceBatch"), {QString(), QStringLiteral("I")})), batch + 1);
}

// Runs the three kinds of invoice one after the other on the same data. What one run has billed
// must be gone for the next, so the later counts depend on the earlier steps.
TEST_F(IncidentsServer, InvoiceRunsBillEachPartyItsShareOnceAndNameTheirStyles)
{
    const QString op = QStringLiteral("SERVICE_OPERATION"), inv = QStringLiteral("SERVICE_INVOICE");
    const QDate today(2026, 12, 12);
    // Draws a new batch number on each call. The invoice runs below take one as their first
    // argument.
    const auto batch = [&] { return VarToInt(Call(op, QStringLiteral("CreateInvoiceBatch"), {QString(), QStringLiteral("I")})); };
    // An answer line is "number=style": the invoice number is negative and the captured group is
    // the style, not a count of lines.
    const QRegularExpression line(QStringLiteral("^-\\d+=(\\d+)$"));
    // The demo's own invoices stay out of the count.
    const int linesBefore = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICE_LINE")).toInt();
    // The amount of the invoice a line names.
    const auto amount = [&](const QString &ALine) {
        // Cuts off the part before "=", with its minus sign, and finds the invoice by that number.
        return VarToCurrency(Server.Scalar(QStringLiteral("SELECT AMOUNT FROM INVOICE WHERE INVOICE_NO = ?"),
                                           {ALine.section(QLatin1Char('='), 0, 0).toInt()})
                                 .toString());
    };

    // Yusuf Ibrahim pays his elbow himself: one invoice of both services, in the generic style.
    const QVariantList client{batch(), 109, -1, -1, 0, QVariant(), QVariant(), today, -1, 20020, QStringLiteral("n"), -1};
    // The same request with division 1 in the third place, where the list above has -1. The
    // services are not of that division, so the answer is empty and they stay open for the run
    // below.
    EXPECT_EQ(VarToStr(Call(inv, QStringLiteral("ProcessClientInvoice"),
                            {client[0], 109, 1, -1, 0, QVariant(), QVariant(), today, -1, 20020, QString(), -1})),
              QString())
        << "another division";
    const QString mine = VarToStr(Call(inv, QStringLiteral("ProcessClientInvoice"), client));
    // An empty answer would mean that nothing was invoiced, and the parts read below would be
    // meaningless.
    ASSERT_TRUE(line.match(mine).hasMatch()) << mine.toStdString();
    EXPECT_EQ(line.match(mine).captured(1), QStringLiteral("2"));
    EXPECT_EQ(amount(mine), Currency::Parse(QStringLiteral("156")));
    // Asking for the style by invoice number gives the same 2 that followed the "=" in the answer.
    EXPECT_EQ(VarToInt(Call(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("InvoiceStyle"),
                            {mine.section(QLatin1Char('='), 0, 0)})),
              2);
    // An unknown invoice number gives -1 and no error.
    EXPECT_EQ(VarToInt(Call(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("InvoiceStyle"), {QStringLiteral("-999")})), -1);
    // The identical request finds nothing left to bill, so repeating a run does not charge the
    // client twice.
    EXPECT_EQ(VarToStr(Call(inv, QStringLiteral("ProcessClientInvoice"), client)), QString()) << "invoiced once";
    EXPECT_EQ(VarToInt(Call(op, QStringLiteral("GetUnbilledServiceCountByParty"), {109})), 0);
    EXPECT_EQ(VarToInt(Call(Contact, QStringLiteral("ArchivePartyRecord"), {QStringLiteral("109")})), 0)
        << "an unpaid invoice keeps the client";
    // Paid in two parts: then the client may go.
    for (const char *paid : {"100", "56"}) {
        // The two payments, 100 and 56, add up to the invoice's 156.
        const QString header = VarToStr(Call(op, QStringLiteral("ApplyIncidentPayment"),
                                             {-1, 2, 109, 308, QString(), 109, QString::fromLatin1(paid), today, 1,
                                              QStringLiteral("cash"), QStringLiteral("N"), QString(), QString(),
                                              QString(), 0, QString(), QString()}));
        // Each part is committed on its own, as an uncommitted payment does not count.
        Call(op, QStringLiteral("CommitPayment"), {header.section(QLatin1Char('='), 0, 0).toInt()});
    }
    // With both parts committed the invoice has no balance, which is what lifts the block on
    // archiving.
    EXPECT_EQ(VarToCurrency(Server.Scalar(QStringLiteral("SELECT BALANCE FROM INVOICE WHERE CLIENT_ID = 109")).toString()),
              Currency());
    // The same call answered 0 while the invoice was open; now it reports one archived client.
    EXPECT_EQ(VarToInt(Call(Contact, QStringLiteral("ArchivePartyRecord"), {QStringLiteral("109")})), 1);

    // Diego Castillo's insurer is billed its 80 % in its own style; his share stays to invoice.
    const QString payor = VarToStr(Call(inv, QStringLiteral("ProcessPayorInvoice"),
                                        {batch(), 241, -1, -1, -1, QString(), 0, QVariant(), QVariant(), today, -1, 1,
                                         -1, 20021, QString(), -1}));
    ASSERT_TRUE(line.match(payor).hasMatch()) << payor.toStdString();
    // The insurer's own style is 19, against the 2 of the client's invoice.
    EXPECT_EQ(line.match(payor).captured(1), QStringLiteral("19"));
    // 162.40 is 80 % of 203.00; the other 40.60 is not on this invoice.
    EXPECT_EQ(amount(payor), Currency::Parse(QStringLiteral("162.40")));
    // Three services still count as not invoiced, because the client's share of them is open
    // although the insurer's has been billed.
    EXPECT_EQ(VarToInt(Call(op, QStringLiteral("GetUnbilledServiceCountByIncident"), {303, QString()})), 3);

    // An incident invoice of one named fee line, not dated before its service.
    const auto incident = [&](const QDate &AInvoiceDate) {
        return VarToStr(Call(inv, QStringLiteral("ProcessIncidentInvoice"),
                             {batch(), 303, 2, -1, QVariant(), QStringLiteral("6002"), 103, 0, QVariant(), QVariant(),
                              AInvoiceDate, -1, QStringLiteral("Y"), QString(), -1}));
    };
    // The invoice date lies before the service, so nothing is billed and the line stays available
    // for the next call.
    EXPECT_EQ(incident(QDate(2026, 11, 1)), QString());
    const QString one = incident(today);
    ASSERT_TRUE(line.match(one).hasMatch()) << one.toStdString();
    EXPECT_EQ(amount(one), Currency::Parse(QStringLiteral("22")));
    // One of the three open services was settled by this invoice, which leaves two.
    EXPECT_EQ(VarToInt(Call(op, QStringLiteral("GetUnbilledServiceCountByIncident"), {303, QString()})), 2);
    // Two lines for the client, three for the insurer and the one named line make 6.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICE_LINE")).toInt(), linesBefore + 6);
    // What an incident's invoice receipt reads of its incident: the client, division and office.
    EXPECT_EQ(Rows(QStringLiteral("INCIDENT_CLIENT"), {QStringLiteral("IncidentID")}, {308}, QStringLiteral("DIVISION_ID")),
              QStringList{QStringLiteral("109:2")});
    EXPECT_EQ(Rows(QStringLiteral("INCIDENT_CLIENT"), {QStringLiteral("IncidentID")}, {308},
                   QStringLiteral("SERVICELOCATION_ID")),
              QStringList{QStringLiteral("109:2")});
}

namespace IncidentsServerTestLocal {

// The values sent must be stored unchanged, including the -1 that stands for "no note" or "no
// document".
TEST_F(IncidentsServer, TheDocumentLogKeepsNoteDocumentTimeAndActionAsSent)
{
    // A fixed time with seconds, so that both rounding and use of the server's own clock would
    // show.
    const QDateTime viewed(QDate(2026, 11, 3), QTime(14, 25, 10));
    // Pairs the arguments of a call with what the log row must hold afterwards.
    struct TCase
    {
        QVariantList Args;
        int Note, Document, Action;
    } cases[] = {
        {{4711, -1, viewed, 1, 0}, 4711, -1, 1}, // a progress note opened from a list
        {{-1, 815, viewed, 0, 0}, -1, 815, 0},   // a contact's document viewed
    };
    for (const TCase &c : cases) {
        // Leaves the table empty, so that the queries below, which have no condition, read the row
        // of this case.
        Server.Exec(QStringLiteral("DELETE FROM DOCUMENT_VIEW_LOG"));
        Call(QStringLiteral("SERVICE_DOCUMENTATION"), QStringLiteral("LogDocument"), c.Args);
        // Reads three columns as one string, for example "4711/-1/1" for the note opened from a
        // list.
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PROGRESSNOTE_ID || '/' || DOCUMENT_ID || '/' || ACTION FROM "
                                               "DOCUMENT_VIEW_LOG"))
                      .toString(),
                  QStringLiteral("%1/%2/%3").arg(c.Note).arg(c.Document).arg(c.Action));
        EXPECT_EQ(VarToDateTime(Server.Scalar(QStringLiteral("SELECT VIEW_STAMP FROM DOCUMENT_VIEW_LOG"))), viewed)
            << "the time the client sent";
    }
}

} // namespace IncidentsServerTestLocal

// The incident description box is free text with suggestions: the lookup
// answers the descriptions themselves, one a line ("Low back pain"), no
// "caption=value" pair the box would show as it stands.
TEST_F(IncidentsServer, IncidentDescriptionsAreThePlainTexts)
{
    // The lookup answers a single text with its entries separated by line breaks; empty entries
    // are dropped.
    const QStringList lines = VarToStr(Call(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("IncidentDescriptions"), {}))
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("Low back pain"))) << lines.join(u'|').toStdString();
    // Checks the whole list, since one entry in the form of a pair would already be shown wrongly.
    EXPECT_TRUE(lines.filter(QStringLiteral("=")).isEmpty()) << lines.join(u'|').toStdString();
}

// The incident a user made active is the one every screen takes when none is
// named, not the newest open one.
TEST_F(IncidentsServer, TheActivatedIncidentIsTheClientsActiveIncidentEverywhere)
{
    // A user of the first office of three who holds the client record only.
    const int desk = Server.AddUser(QStringLiteral("deskone"), QStringLiteral("Deskone#2026"), QString(), 1);
    // Rights are granted for office 1, which decides the second half of the test.
    Server.SetPrivilege(desk, 1, 10011, 0x8000 | 7);
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("deskone"), QStringLiteral("Deskone#2026")));
    // Asks for the client's active incident the way a screen does. 0 stands for no answer, so it
    // cannot be mistaken for an incident.
    const auto active = [&] {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(QStringLiteral("SERVICE_OPERATION"),
                                                       QStringLiteral("CLIENT_ACTIVEINCIDENT"),
                                                       {QStringLiteral("ClientID")}, {101}));
        return ds && !ds->Eof() ? ds->FieldByName(QStringLiteral("LAST_INCIDENTID"))->AsInteger() : 0;
    };
    // Switches to and fro between the two incidents. The steps to 300 would fail if the newer 301
    // were simply taken.
    for (int incident : {300, 301, 300}) {
        ASSERT_EQ(VarToInt(Call(Contact, QStringLiteral("ActivateClientIncident"), {101, incident})), incident);
        EXPECT_EQ(active(), incident);
    }
    // A client of another office is not hers to change.
    const int away = Server.Scalar(QStringLiteral("SELECT MIN(C.ID) FROM CLIENT C JOIN INCIDENT I ON I.CLIENT_ID = C.ID "
                                                  "WHERE C.LOCATION_ID > 1")).toInt();
    // MIN over no rows is NULL and reads as 0, so this also catches data without a client in
    // another office.
    ASSERT_GT(away, 0);
    // An incident that really is this client's, so the refusal below can only be due to the
    // office.
    const int awayIncident = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM INCIDENT WHERE CLIENT_ID = ?"), {away}).toInt();
    const QVariant before = Server.Scalar(QStringLiteral("SELECT ACTIVE_INCIDENTID FROM CLIENT WHERE ID = ?"), {away});
    // Cleared first, so that a forbidden write would show even if this incident had been the
    // active one before.
    Server.Exec(QStringLiteral("UPDATE CLIENT SET ACTIVE_INCIDENTID = NULL WHERE ID = ?"), {away});
    EXPECT_ANY_THROW(Call(Contact, QStringLiteral("ActivateClientIncident"), {away, awayIncident}));
    // Besides throwing, the call must have left the field untouched.
    EXPECT_TRUE(Server.Scalar(QStringLiteral("SELECT ACTIVE_INCIDENTID FROM CLIENT WHERE ID = ?"), {away}).isNull());
    // Puts back the value that was cleared for the check.
    Server.Exec(QStringLiteral("UPDATE CLIENT SET ACTIVE_INCIDENTID = ? WHERE ID = ?"), {before, away});
}

// Diego Castillo's insurer's settings, saved on its screen, steer the invoice
// runs of a biller who holds the invoice screens: a day whose daily note is
// not completed is not billed to it until the note is, and the client's
// screens do not bill a payor that "can't bill from client screen" while the
// payor's own run does.
TEST_F(IncidentsServer, ThePayorsBillingSettingsHoldItsLinesBack)
{
    const QString op = QStringLiteral("SERVICE_OPERATION"), inv = QStringLiteral("SERVICE_INVOICE");
    const QDate today(2026, 12, 12);
    // Switches on one setting the way the screen does it: open the record, edit, post, and send
    // the change to the server. It acts as whoever is signed in, so it has to be called while
    // admin is. Its assertion leaves the lambda alone, hence the wrapped calls.
    const auto save = [&](const char *AField) {
        std::unique_ptr<TDataSet> payor(Client->OpenQuery(Contact, QStringLiteral("PAYOR_DETAIL"), {QStringLiteral("PayorID")}, {241}));
        ASSERT_TRUE(payor && !payor->IsEmpty());
        payor->Edit();
        payor->FieldByName(QLatin1String(AField))->SetAsString(QStringLiteral("Y"));
        payor->Post();
        // Post completes the edit in the data set; this call hands the change to the server.
        Client->ApplyChange(Contact + QStringLiteral(".PAYOR_DETAIL"), payor.get());
    };
    // The earliest day with a line for this insurer. The first ten characters cut any time of day
    // off the date.
    const QString day = Server.Scalar(QStringLiteral("SELECT MIN(SUBSTR(T.SERVICE_DATE, 1, 10)) FROM SERVICE_TRANSACTION T "
                                                     "JOIN TRANSACTION_FEE F ON F.TRANSACTION_ID = T.ID WHERE T.INCIDENT_ID "
                                                     "= 303 AND F.PARTY_ID = 241"))
                            .toString();
    ASSERT_FALSE(day.isEmpty());
    // Comes before the biller signs in, because the session in use here is still that of admin.
    ASSERT_NO_FATAL_FAILURE(save("NOT_BILL_IFEXISTS_OPENED_PNOTES"));
    // A note with status "I" on exactly that day, by the incident's own provider: the state that
    // must hold the day back.
    Server.Exec(QStringLiteral("INSERT INTO PROGRESS_NOTE (ID, INCIDENT_ID, SERVICE_DATE, PROVIDER_ID, NOTE_STATUS, DELETED) "
                               "VALUES (9301, 303, ?, (SELECT PRIMARY_PROVIDERID FROM INCIDENT WHERE ID = 303), 'I', 'N')"),
                {day});
    const int biller = Server.AddUser(QStringLiteral("bella"), QStringLiteral("Bella#2026pw"), QString(), 1);
    // One right for each of the two invoice screens, so that neither run below fails for lack of a
    // right.
    for (const int right : {20020, 20021})
        Server.SetPrivilege(biller, 1, right, 0x8000 | 7);
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("bella"), QStringLiteral("Bella#2026pw")));
    const auto batch = [&] { return VarToInt(Call(op, QStringLiteral("CreateInvoiceBatch"), {QString(), QStringLiteral("I")})); };
    // The insurer's own run, limited to incident 303.
    const auto payorRun = [&] {
        return VarToStr(Call(inv, QStringLiteral("ProcessPayorInvoice"),
                             {batch(), 241, 303, -1, -1, QString(), 0, QVariant(), QVariant(), today, -1, 1, -1, 20021,
                              QString(), -1}));
    };
    // The run from the client's side for the same incident, with the insurer as the party to bill.
    const auto incidentRun = [&] {
        return VarToStr(Call(inv, QStringLiteral("ProcessIncidentInvoice"),
                             {batch(), 303, -1, -1, QVariant(), QString(), 241, 0, QVariant(), QVariant(), today, -1,
                              QStringLiteral("Y"), QString(), -1}));
    };
    // Despite its name this counts invoice lines: those of the chosen day on the insurer's
    // invoices for the incident.
    const auto billedDays = [&] {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICE_LINE L JOIN INVOICE V ON V.ID = L.INVOICE_ID "
                                            "WHERE V.PARTY_ID = 241 AND V.INCIDENT_ID = 303 AND SUBSTR(L.SERVICE_DATE, 1, 10) = ?"),
                             {day})
            .toInt();
    };
    // The demo data may already hold such lines, so the checks compare with this number and not
    // with 0.
    const int before = billedDays();
    // The answer is not looked at, because other days without an open note may well be billed by
    // this run.
    payorRun();
    EXPECT_EQ(billedDays(), before) << "the day's note is not completed";
    // Removes the first obstacle, so that the next refusal can come just from the second setting.
    Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET NOTE_STATUS = 'C' WHERE ID = 9301"));

    // The note done, the client's screen may still not bill this payor.
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin")));
    // The first setting stays on; with the note completed it no longer holds the day back.
    ASSERT_NO_FATAL_FAILURE(save("NOTBILL_FROM_CLIENT"));
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("bella"), QStringLiteral("Bella#2026pw")));
    // An empty answer means that no invoice was made.
    EXPECT_EQ(incidentRun(), QString());
    EXPECT_EQ(billedDays(), before);
    EXPECT_FALSE(payorRun().isEmpty());
    // The same lines that the client's side was refused are now billed, so there had been
    // something to bill.
    EXPECT_GT(billedDays(), before);
}

// Diego Castillo's insurer, set on its screen to take one claim per service
// date, per treating provider or both, gets an invoice for each from the
// payor's run of a biller: every line billed once, no invoice mixing two
// dates or two providers the payor keeps apart; without either setting one
// invoice holds them all.
TEST_F(IncidentsServer, APayorThatTakesAClaimPerDateOrProviderGetsAnInvoiceForEach)
{
    const QString inv = QStringLiteral("SERVICE_INVOICE");
    const QDate today(2026, 12, 12);
    // The insurer's last service of the incident is given by another provider.
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET PROVIDER_ID = (SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = "
                               "'PR' AND ID <> SERVICE_TRANSACTION.PROVIDER_ID) WHERE ID = (SELECT MAX(T.ID) FROM "
                               "SERVICE_TRANSACTION T JOIN TRANSACTION_FEE F ON F.TRANSACTION_ID = T.ID WHERE T.INCIDENT_ID = "
                               "303 AND F.PARTY_ID = 241)"));
    const int biller = Server.AddUser(QStringLiteral("bella"), QStringLiteral("Bella#2026pw"), QString(), 1);
    // Just the right for the insurer's run this time, which is the one kind of run used here.
    Server.SetPrivilege(biller, 1, 20021, 0x8000 | 7);
    // Writes both settings each time, "N" included, so nothing carries over from the case before.
    // It signs in as admin to save and leaves the biller signed in, ready for run().
    const auto save = [&](bool AByDate, bool AByProvider) {
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin")));
        {
            // The inner block destroys the data set before the next SignIn replaces the client
            // that opened it.
            std::unique_ptr<TDataSet> payor(
                Client->OpenQuery(Contact, QStringLiteral("PAYOR_DETAIL"), {QStringLiteral("PayorID")}, {241}));
            ASSERT_TRUE(payor && !payor->IsEmpty());
            payor->Edit();
            payor->FieldByName(QStringLiteral("ONE_DATE_PER_CLAIM_FORM"))->SetAsString(QLatin1String(AByDate ? "Y" : "N"));
            payor->FieldByName(QStringLiteral("ONE_PROVIDER_PER_CLAIM_FORM"))->SetAsString(QLatin1String(AByProvider ? "Y" : "N"));
            payor->Post();
            Client->ApplyChange(Contact + QStringLiteral(".PAYOR_DETAIL"), payor.get());
        }
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("bella"), QStringLiteral("Bella#2026pw")));
    };
    // The invoices of a run as "lines/dates/providers/date and provider
    // pairs" each; the run undone.
    const auto run = [&] {
        // Bills the incident once, describes the invoices and deletes them again, so that each
        // case starts with the same open lines.
        const int batch = VarToInt(Call(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CreateInvoiceBatch"),
                                        {QString(), QStringLiteral("I")}));
        const QString answer = VarToStr(Call(inv, QStringLiteral("ProcessPayorInvoice"),
                                             {batch, 241, 303, -1, -1, QString(), 0, QVariant(), QVariant(), today, -1, 1, -1,
                                              20021, QString(), -1}));
        QStringList invoices;
        // The answer has one line for each invoice, with the invoice number before the "=".
        for (const QString &line : answer.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const int number = line.section(u'=', 0, 0).toInt();
            // Three lines, two by one provider on a first day and one by another on a second day,
            // would read "3/2/2/2". The last number counts the pairs that really occur, which may
            // be fewer than dates times providers.
            invoices << Server.Scalar(QStringLiteral("SELECT COUNT(*) || '/' || COUNT(DISTINCT SUBSTR(L.SERVICE_DATE, 1, 10)) || "
                                                     "'/' || COUNT(DISTINCT T.PROVIDER_ID) || '/' || COUNT(DISTINCT SUBSTR(L.SERVICE_DATE, 1, 10) || "
                                                     "'/' || T.PROVIDER_ID) FROM INVOICE V JOIN INVOICE_LINE L ON "
                                                     "L.INVOICE_ID = V.ID JOIN SERVICE_TRANSACTION T ON T.ID = L.TRANSACTION_ID "
                                                     "WHERE V.INVOICE_NO = ?"),
                                        {number})
                            .toString();
            // The lines go first: they are found through the invoice's number, which is gone once
            // the invoice is deleted.
            Server.Exec(QStringLiteral("DELETE FROM INVOICE_LINE WHERE INVOICE_ID = (SELECT ID FROM INVOICE WHERE INVOICE_NO = ?)"),
                        {number});
            Server.Exec(QStringLiteral("DELETE FROM INVOICE WHERE INVOICE_NO = ?"), {number});
        }
        invoices.sort();
        return invoices;
    };
    // The run with both settings off is the yardstick: its one invoice supplies the numbers that
    // the cases below are built on.
    ASSERT_NO_FATAL_FAILURE(save(false, false));
    const QStringList together = run();
    ASSERT_EQ(together.size(), 1);
    const QStringList counts = together.first().split(u'/');
    const int lines = counts.at(0).toInt(), dates = counts.at(1).toInt();
    // With a single day, splitting by date would change nothing and the test would prove nothing.
    ASSERT_GE(dates, 2) << "the lines fall on several days";
    // The two providers come from the update at the top of the test.
    ASSERT_EQ(counts.at(2), QStringLiteral("2"));
    // With both settings on, one invoice is due for each combination of date and provider that
    // occurs.
    const int pairs = counts.at(3).toInt();
    // The expected number of invoices is 1 without a setting, the number of days by date, 2 by
    // provider, and the number of pairs by both.
    const struct {
        bool ByDate, ByProvider;
        int Invoices;
        int Dates, Providers; // at most, on each invoice
    } cases[] = {{false, false, 1, dates, 2}, {true, false, dates, 1, 2}, {false, true, 2, dates, 1}, {true, true, pairs, 1, 1}};
    for (const auto &c : cases) {
        ASSERT_NO_FATAL_FAILURE(save(c.ByDate, c.ByProvider));
        const QStringList invoices = run();
        EXPECT_EQ(invoices.size(), c.Invoices) << c.ByDate << c.ByProvider;
        // Sums up the lines over the invoices of the case, to compare with the one invoice of the
        // yardstick run.
        int billed = 0;
        for (const QString &invoice : invoices) {
            const QStringList n = invoice.split(u'/');
            billed += n.at(0).toInt();
            // An upper limit, because an invoice split by provider may cover fewer days than the
            // whole.
            EXPECT_LE(n.at(1).toInt(), c.Dates) << c.ByDate << c.ByProvider;
            EXPECT_LE(n.at(2).toInt(), c.Providers) << c.ByDate << c.ByProvider;
        }
        // A lower sum would mean a line left out by the split, a higher one a line billed twice.
        EXPECT_EQ(billed, lines) << "every line billed once " << c.ByDate << c.ByProvider;
    }
}

// The incident a user made active is the one the other steps take when none
// is named: a group joined from the record gives its plans to it, and the
// key information shows its provider, not the newest incident's.
TEST_F(IncidentsServer, JoiningAGroupAndTheKeyInformationTakeTheActiveIncident)
{
    // Any group will do; the plan it needs is added below.
    const int group = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'GP'")).toInt();
    ASSERT_GT(group, 0);
    Server.Exec(QStringLiteral("INSERT INTO GROUP_TREATMENTPLAN (GROUP_ID, FEE_CODE, VISITS, UNITS) VALUES (?, '97150', 8, 1)"),
                {group});
    // The client must not be a member yet, so that joining has something to do and answers 1.
    Server.Exec(QStringLiteral("DELETE FROM GROUP_MEMBER WHERE CLIENT_ID = 101"));
    // Gives incident 300 a provider other than that of 301, so that the name shown reveals which
    // incident was used.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET PRIMARY_PROVIDERID = (SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = "
                               "'PR' AND ID <> (SELECT PRIMARY_PROVIDERID FROM INCIDENT WHERE ID = 301)) WHERE ID = 300"));
    const int clerk = Server.AddUser(QStringLiteral("rhea"), QStringLiteral("Rhea#2026pw"), QString(), 1);
    Server.SetPrivilege(clerk, 1, 10011, 0x8000 | 1 | 2); // the client record
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("rhea"), QStringLiteral("Rhea#2026pw")));
    // Makes the older incident the active one; taking the newest would lead to 301.
    ASSERT_EQ(VarToInt(Call(Contact, QStringLiteral("ActivateClientIncident"), {101, 300})), 300);

    // Looks up the name of an incident's main provider directly in the tables, as the value to
    // compare with.
    const auto provider = [&](int AIncident) {
        return Server.Scalar(QStringLiteral("SELECT DISPLAY_NAME FROM CONTACT WHERE ID = (SELECT PRIMARY_PROVIDERID FROM "
                                            "INCIDENT WHERE ID = ?)"),
                             {AIncident})
            .toString();
    };
    // The -1 for IncidentID means that no incident is named, so the server has to choose.
    std::unique_ptr<TDataSet> key(Client->OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("CONTACTKEYINFORMATION"),
                                                    {QStringLiteral("ContactID"), QStringLiteral("IncidentID"),
                                                     QStringLiteral("UserID")},
                                                    {101, -1, clerk}));
    ASSERT_TRUE(key && key->RecordCount() == 1);
    EXPECT_EQ(key->FieldByName(QStringLiteral("PROVIDER"))->AsString(), provider(300));
    // Guards the check above: if both incidents had the same provider, it would pass whichever was
    // chosen.
    EXPECT_NE(provider(300), provider(301));

    // No incident is passed, so the plan has to go to the active one, 300.
    EXPECT_EQ(VarToInt(Call(Contact, QStringLiteral("JoinGroups"), {101, QString::number(group)})), 1);
    // The plans from a group carry the group's ID as payor. The exact "300" also shows that there
    // was one plan and not several.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(INCIDENT_ID) FROM INCIDENT_TREATMENTPLAN WHERE FEE_CODE = "
                                           "'97150' AND PAYOR_ID = ?"),
                            {group})
                  .toString(),
              QStringLiteral("300"));
    // Joined from the record showing another incident of hers, that incident
    // gets the plans; another client's incident is never taken.
    Server.Exec(QStringLiteral("DELETE FROM GROUP_MEMBER WHERE CLIENT_ID = 101 AND GROUP_ID = ?"), {group});
    // Leaves no plan of the group behind, so the list at the end holds just what the next two
    // calls add.
    Server.Exec(QStringLiteral("DELETE FROM INCIDENT_TREATMENTPLAN WHERE PAYOR_ID = ?"), {group});
    EXPECT_EQ(VarToInt(Call(Contact, QStringLiteral("JoinGroups"), {101, QString::number(group), 301})), 1);
    // Ends the membership but keeps the plan from the call before, which is expected in the final
    // list.
    Server.Exec(QStringLiteral("DELETE FROM GROUP_MEMBER WHERE CLIENT_ID = 101 AND GROUP_ID = ?"), {group});
    // Incident 304 is not this client's. The call still succeeds, but falls back on her active
    // incident 300.
    EXPECT_EQ(VarToInt(Call(Contact, QStringLiteral("JoinGroups"), {101, QString::number(group), 304})), 1);
    // The inner query sorts by ID, so the incidents appear in the order the plans were added: 301
    // as named, then 300 in place of 304.
    EXPECT_EQ(
        Server
            .Scalar(QStringLiteral("SELECT GROUP_CONCAT(INCIDENT_ID) FROM (SELECT INCIDENT_ID FROM "
                                   "INCIDENT_TREATMENTPLAN WHERE FEE_CODE = '97150' AND PAYOR_ID = ? ORDER BY ID)"),
                    {group})
            .toString(),
        QStringLiteral("301,300"));
}

// A user who may delete clients at her own office only archives a client of
// that office, not one of another office whose records she may only open.
TEST_F(IncidentsServer, AClientIsArchivedOnlyUnderTheDeleteRightAtHisOwnOffice)
{
    const int desk = Server.AddUser(QStringLiteral("deskarc"), QStringLiteral("Deskarc#2026"), QString(), 1);
    // At office 1 the mask holds the three low bits as well.
    Server.SetPrivilege(desk, 1, 10011, 0x8000 | 7);
    // At office 2 the same module is granted without those bits: she can open the records there,
    // but not delete them.
    Server.SetPrivilege(desk, 2, 10011, 0x8000);
    // Adds a contact and a client record under the same ID for the given office. MAX(ID) finds the
    // row just inserted, as nothing else adds contacts in between.
    const auto newClient = [&](int AOffice) {
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (CONTACT_TYPE, FIRST_NAME, LAST_NAME) VALUES ('PT', 'Ada', ?)"),
                    {QStringLiteral("Office%1").arg(AOffice)});
        const int id = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM CONTACT")).toInt();
        Server.Exec(QStringLiteral("INSERT INTO CLIENT (ID, LOCATION_ID) VALUES (?, ?)"), {id, AOffice});
        return id;
    };
    const int own = newClient(1), away = newClient(2);
    // A contact without a mark counts as not archived.
    const auto archived = [&](int AID) {
        return Server.Scalar(QStringLiteral("SELECT COALESCE(DELETED, 'N') FROM CONTACT WHERE ID = ?"), {AID})
                   .toString()
               == QLatin1String("Y");
    };
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("deskarc"), QStringLiteral("Deskarc#2026")));
    // The missing right throws, unlike a client kept for an unpaid invoice, where the answer is 0.
    EXPECT_ANY_THROW(Call(Contact, QStringLiteral("ArchivePartyRecord"), {QString::number(away)}));
    EXPECT_FALSE(archived(away));
    // The same user and the same call succeed at her own office, so the refusal was a matter of
    // the office.
    EXPECT_EQ(VarToInt(Call(Contact, QStringLiteral("ArchivePartyRecord"), {QString::number(own)})), 1);
    EXPECT_TRUE(archived(own));
}
