// The statements of the development server over the demo data: the client
// statement of Emily Dawson (her guardian pays), numbered per statement with
// the aging of what is left, the e-mail address of her statements, the
// statement settings, and the contact log the statements record with seven
// values beside the fax dialogs' eight.
#include "DemoServerTest.h"

#include "DB.h"

#include <QDate>

namespace StatementsServerTestLocal {


// The names pair by position with the values handed to OpenQuery, so a name added, dropped or
// moved here needs the same change in Statements() and in the division test, which appends
// DivisionID to a copy.
const QStringList ClientNames{"CrossIncident", "StartDate",  "EndDate",          "IncidentID",     "OverDueDaysFrom",
                              "OverDueDaysTo", "ClientQueueID", "LocationType",  "NoFullPaidItems", "LocationID"};

// Fixture for the statement and receipt tests. Its helpers wrap the two steps a client statement
// needs: put the chosen ids in a queue on the server, then open the report with that queue's
// number.
class StatementsServer : public TDemoServerTest
{
protected:
    // The client statements' options screen and the invoices screen.
    static constexpr int ClientStatementsScreen = 31015, InvoicesScreen = 20020;

    // Hands a list of ids, written as text, to the server and returns the queue number it answers
    // with. The statement queries take this number in ClientQueueID or PayorQueueID, not the ids
    // themselves.
    int Queue(const QString &AIDs) { return Client->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("BeginQueue"), {AIDs}).toInt(); }

    // Opens the client statements from 1 October to 30 November 2026 for the queued ids, and the
    // caller owns the dataset. The defaults leave the filters open: incident -1 takes any
    // incident, "N" keeps fully paid services, and overdue days 0 to 0 set no range.
    std::unique_ptr<TDataSet> Statements(const QString &AClients, int AIncident = -1, const QString &ANoFullPaid = "N",
                                         int AFrom = 0, int ATo = 0)
    {
        // Ten values in the order of ClientNames. An incident of -2 makes the server read the
        // queue as incident ids instead of client ids, and the closing -1 stands for any office.
        const QVariantList values{"N", QDate(2026, 10, 1), QDate(2026, 11, 30), AIncident, AFrom, ATo,
                                  Queue(AClients), "B", ANoFullPaid, -1};
        return std::unique_ptr<TDataSet>(Client->OpenQuery(Report, QStringLiteral("ClientStatements"), ClientNames, values));
    }

    // Reads a column of the current row as text. It does not move the cursor, so callers place it
    // first with First() or Next().
    static QString Field(TDataSet &ds, const char *AName) { return ds.FieldByName(QLatin1String(AName))->AsString(); }
};

} // namespace StatementsServerTestLocal

using namespace StatementsServerTestLocal;

// Pins the rows, their order and the figures of one client's statement. The statement-wide
// columns, such as the aging amounts and the payer, are expected to repeat on each row, so they
// are checked inside the loop.
TEST_F(StatementsServer, TheClientStatementListsEachServiceWithWhatIsLeftAndItsAging)
{
    const std::unique_ptr<TDataSet> ds = Statements(QStringLiteral("104"));
    // A fatal check, because the loop below steps once per expected row and would otherwise read
    // beyond a shorter result.
    ASSERT_EQ(ds->RecordCount(), 4);
    // The services, then the payment made on them.
    const struct
    {
        // Group 1 holds services and group 2 payments. A payment's charge is negative and its
        // balance 0, so both columns add up to what is left: 110 + 45 + 48 - 110 = 93, and 0 + 45
        // + 48 + 0 = 93.
        const char *Row, *Group, *Description, *Charge, *Balance;
    } rows[] = {{"1", "1", "PT evaluation, low complexity", "110", "0"},
                {"2", "1", "Therapeutic exercise", "45", "45"},
                {"3", "1", "Manual therapy", "48", "48"},
                {"4", "2", "Payment - Cash", "-110", "0"}};
    // The cursor and the table of expected rows advance together, with Next() closing the loop
    // body, so a change in the server's row order fails here as well as a wrong value.
    ds->First();
    for (const auto &r : rows) {
        EXPECT_EQ(Field(*ds, "STATEMENT_ID"), QStringLiteral("1"));
        EXPECT_EQ(Field(*ds, "ROW_ID"), QLatin1String(r.Row));
        EXPECT_EQ(Field(*ds, "GROUP_ID"), QLatin1String(r.Group));
        // Compares the first line of the text, since the description can carry further lines such
        // as the provider or the diagnosis.
        EXPECT_EQ(Field(*ds, "FEE_DESCRIPTION").section(u'\n', 0, 0), QLatin1String(r.Description));
        // Amounts are parsed and compared as Currency, so the way a figure is written, 110 or
        // 110.00, does not decide the result.
        EXPECT_EQ(ds->FieldByName(QStringLiteral("SERVICE_CHARGE"))->AsCurrency(), Currency::Parse(QLatin1String(r.Charge)));
        EXPECT_EQ(ds->FieldByName(QStringLiteral("PATIENT_BALANCE"))->AsCurrency(), Currency::Parse(QLatin1String(r.Balance)));
        // Ages at the end date: 42, 35 and 28 days.
        EXPECT_EQ(ds->FieldByName(QStringLiteral("AMOUNT0"))->AsCurrency(), Currency(48));
        // The 35-day-old service brings its 45 here and the 28-day-old one its 48 to AMOUNT0. The
        // 42-day-old evaluation is paid in full and adds nothing, so the aging amounts sum to the
        // 93 still owed.
        EXPECT_EQ(ds->FieldByName(QStringLiteral("AMOUNT1"))->AsCurrency(), Currency(45));
        EXPECT_EQ(Field(*ds, "PARTY_NAME"), QStringLiteral("Dawson, Rachel")) << "her guardian pays";
        EXPECT_EQ(Field(*ds, "CLIENT_NAME"), QStringLiteral("Dawson, Emily"));
        EXPECT_EQ(Field(*ds, "SHOW_CLIENTINFO"), QStringLiteral("Y"));
        EXPECT_EQ(Field(*ds, "TO_ADDRESS"), QStringLiteral("rachel.dawson@example.com"));
        EXPECT_EQ(Field(*ds, "HEADERLOCATION_ID"), QStringLiteral("1"));
        EXPECT_EQ(Field(*ds, "COMPANY_NAME"), QStringLiteral("Kalmora Demo Clinic"));
        ds->Next();
    }
}

// Runs the same client through one filter at a time and compares row counts with the unfiltered
// four: three services and one payment.
TEST_F(StatementsServer, FiltersChooseServicesAndStatements)
{
    const struct
    {
        const char *Case;
        // Client ids, except in the case with incident -2, where the queue holds incident 304 and
        // still yields the same four rows.
        QString Clients;
        int Incident;
        // With "Y" the evaluation goes, and its payment with it, since that payment has no listed
        // service left: 4 - 2 = 2 rows.
        const char *NoFullPaid;
        // The overdue range picks whole statements, not single rows. The services are 42, 35 and
        // 28 days old: 30 to 40 matches the 35-day one and keeps all four rows, while 50 to 90
        // matches none and leaves no statement.
        int From, To, Rows;
    } cases[] = {{"fully paid services left out, with their payment", QStringLiteral("104"), -1, "Y", 0, 0, 2},
                 {"the incident chosen", QStringLiteral("104"), 304, "N", 0, 0, 4},
                 {"another incident", QStringLiteral("104"), 301, "N", 0, 0, 0},
                 {"a queue of incidents", QStringLiteral("304"), -2, "N", 0, 0, 4},
                 {"overdue in range", QStringLiteral("104"), -1, "N", 30, 40, 4},
                 {"overdue out of range", QStringLiteral("104"), -1, "N", 50, 90, 0},
                 {"a client without services", QStringLiteral("111"), -1, "N", 0, 0, 0}};
    // Each case fills its own queue and opens its own dataset. The check is not fatal, so a
    // failing case is reported by name and the rest still run.
    for (const auto &c : cases) {
        const std::unique_ptr<TDataSet> ds = Statements(c.Clients, c.Incident, QLatin1String(c.NoFullPaid), c.From, c.To);
        EXPECT_EQ(ds->RecordCount(), c.Rows) << c.Case;
    }
}

// Covers the lookups made around a statement run: who receives the mail, the stored print settings
// and the note text.
TEST_F(StatementsServer, TheEmailInfoAndSettingsOfTheStatements)
{
    // The party asked for is the client herself, 104, yet the answer names party 151 with the
    // guardian's address: the server works out who pays.
    std::unique_ptr<TDataSet> info(Client->OpenQuery(
        Report, QStringLiteral("StatementEmailInfo"), {"PartyID", "ClientID", "IncidentID", "LocationType"}, {104, 104, -1, ""}));
    ASSERT_EQ(info->RecordCount(), 1);
    EXPECT_EQ(info->FieldByName(QStringLiteral("TO_ADDRESS"))->AsString(), QStringLiteral("rachel.dawson@example.com"));
    EXPECT_EQ(info->FieldByName(QStringLiteral("PARTY_ID"))->AsInteger(), 151);
    // A client whose payer has no address must give a null TO_ADDRESS, so a caller can tell a
    // missing address from a filled one.
    std::unique_ptr<TDataSet> none(Client->OpenQuery(
        Report, QStringLiteral("StatementEmailInfo"), {"PartyID", "ClientID", "IncidentID", "LocationType"}, {111, 111, -1, ""}));
    EXPECT_TRUE(none->FieldByName(QStringLiteral("TO_ADDRESS"))->IsNull());
    std::unique_ptr<TDataSet> settings(Client->OpenQuery(Report, QStringLiteral("StatementSettings"), QStringList{}, {}));
    ASSERT_EQ(settings->RecordCount(), 1);
    EXPECT_EQ(settings->FieldByName(QStringLiteral("PRINT_OPTION"))->AsString(), QStringLiteral("N"));
    // Checks that a note exists but not its wording, so the demo text may change without breaking
    // this test.
    EXPECT_FALSE(Client->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("StatementsNote"), {}).toString().isEmpty());
}

// CreateFaxContactLog accepts two layouts and the number of values decides which one applies. The
// first four values are the same in both; after them the meaning of each position differs.
TEST_F(StatementsServer, TheStatementsContactLogTakesSevenValuesTheFifthTheUser)
{
    const QDateTime now(QDate(2026, 12, 1), QTime(9, 30));
    // The id is looked up by name because the server accepts an entry solely under the user who is
    // signed in, here admin.
    const int me = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")).toInt();
    // Seven values: the fifth is the user, followed by the follow-up date and the completed flag.
    // No responsible party is sent in this layout.
    Client->CallFunc(Report, QStringLiteral("CreateFaxContactLog"),
                     {104, 0, now, QStringLiteral("Client Statement summary"), me, QDate(2026, 12, 15), "Y"});
    // Eight values: the fifth is now the responsible party, 221, and the user moves to the end.
    Client->CallFunc(Report, QStringLiteral("CreateFaxContactLog"),
                     {104, 0, now, QStringLiteral("Fax sent"), 221, QDate(2026, 12, 15), "N", me});
    // Finds an entry by its comment and joins four columns with slashes. Without COALESCE a null
    // responsible party would turn the whole joined text into null, because SQL concatenation with
    // null gives null.
    const auto row = [&](const char *AComment) {
        return Server.Scalar(QStringLiteral("SELECT USER_ID || '/' || COALESCE(RESPONSIBLE_PARTY, '') || '/' || "
                                            "FOLLOWUP_DATE || '/' || COMPLETED FROM CONTACT_LOG WHERE COMMENT = ?"),
                             {QLatin1String(AComment)})
            .toString();
    };
    // The two slashes in a row are the empty responsible party, which shows that the fifth value
    // went to USER_ID and not there.
    EXPECT_EQ(row("Client Statement summary"), QStringLiteral("%1//2026-12-15/Y").arg(me));
    EXPECT_EQ(row("Fax sent"), QStringLiteral("%1/221/2026-12-15/N").arg(me));
    // Six values fit neither layout, and the call must fail instead of guessing which value is
    // missing.
    EXPECT_ANY_THROW(Client->CallFunc(Report, QStringLiteral("CreateFaxContactLog"), {104, 0, now, "six", me, "Y"}));
}

// The author is the one signed in: neither the statements' seven values nor
// the fax dialogs' eight file an entry in another user's name, and none sent
// (0) is the caller's own.
TEST_F(StatementsServer, AContactLogEntryInAnotherUsersNameIsRefused)
{
    const int me = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")).toInt();
    const int other = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'maria'")).toInt();
    // Both checks guard the test itself: without a second, different user the entries below would
    // carry the caller's own id and prove nothing about refusal.
    ASSERT_GT(other, 0);
    ASSERT_NE(other, me);
    const QDateTime now(QDate(2026, 12, 1), QTime(9, 30));
    // A fingerprint of the log: the number of entries and the sum of their user ids. The sum also
    // shows an entry moved to another user while the count stays the same, and COALESCE gives 0
    // for an empty log.
    const auto rows = [&] {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) || '/' || COALESCE(SUM(USER_ID), 0) FROM CONTACT_LOG")).toString();
    };
    const QString before = rows();
    // The same foreign user id sits in the position each layout reserves for the user: fifth of
    // seven, eighth of eight.
    const struct
    {
        const char *Case;
        QVariantList Values;
    } forged[] = {
        {"the statements' seven values", {104, 0, now, QStringLiteral("forged"), other, QDate(2026, 12, 15), "Y"}},
        {"the fax dialogs' eight values", {104, 0, now, QStringLiteral("forged"), 221, QDate(2026, 12, 15), "N", other}},
    };
    for (const auto &f : forged) {
        SCOPED_TRACE(f.Case);
        // Caught by hand instead of with a throw macro because the message matters: a failure for
        // another reason, such as a wrong number of values, must not pass as a refusal.
        try {
            Client->CallFunc(Report, QStringLiteral("CreateFaxContactLog"), f.Values);
            ADD_FAILURE() << "another user's entry was filed";
        } catch (const std::exception &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("names another user than the one signed in")))
                << e.what();
        }
    }
    // A refusal must also leave nothing behind, so the fingerprint has to equal the one taken
    // before the two attempts.
    EXPECT_EQ(rows(), before);
    // A user of 0 is not a foreign name: the entry is accepted and filed under the signed-in user.
    Client->CallFunc(Report, QStringLiteral("CreateFaxContactLog"),
                     {104, 0, now, QStringLiteral("mine"), 221, QDate(2026, 12, 15), "N", 0});
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT USER_ID FROM CONTACT_LOG WHERE COMMENT = 'mine'")).toInt(), me);
}

// One evaluation of 110 is shared between two payers, 88 for the fund and 22 for the client. The
// test checks that each payer's statement shows its own portion, and that money held for one does
// not touch the other.
TEST_F(StatementsServer, AccountStatementsOfAPayorListItsChargeLinesPerClient)
{
    // Pairs by position with the values of both OpenQuery calls below. The overdue, fully-paid and
    // office filters of the client statements are not among these names.
    const QStringList names{"StatementType", "CrossIncident", "StartDate",   "EndDate",      "IncidentID",
                            "PayorQueueID",  "ClientQueueID", "LocationType", "NotZeroStatements"};
    const struct
    {
        const char *Case;
        // An empty list means that no queue is passed for that side, so a statement can be chosen
        // by payor, by client or by both.
        QString Payors, Clients;
        const char *NotZero;
        int Rows;
        // An empty Party marks the fund's statement, where the loop checks SHOW_CLIENTINFO in
        // place of the party name. Portion is the share on the first row.
        const char *Party, *Portion;
    } cases[] = {{"the fund's share of Mia Larsen's evaluation", QStringLiteral("274"), QString(), "N", 1, "", "88"},
                 {"her own statement: two services and her payment", QString(), QStringLiteral("112"), "N", 3, "Larsen, Mia", "22"},
                 {"the same list as both", QStringLiteral("112"), QStringLiteral("112"), "N", 3, "Larsen, Mia", "22"},
                 {"a statement with a balance passes the zero filter", QString(), QStringLiteral("112"), "Y", 3, "Larsen, Mia", "22"}};
    for (const auto &c : cases) {
        const int clients = c.Clients.isEmpty() ? 0 : Queue(c.Clients);
        // When both lists are equal, one queue number is passed twice, not two queues with the
        // same content. For "112" and "112" the client queue is filled first and its number
        // reused; an empty payor list gives 0.
        const int payors = c.Payors.isEmpty() ? 0 : c.Payors == c.Clients ? clients : Queue(c.Payors);
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            Report, QStringLiteral("AccountStatements"), names,
            {1, "N", QDate(2026, 12, 1), QDate(2026, 12, 31), -1, payors, clients, "S", QLatin1String(c.NotZero)}));
        // Fatal, since the checks after it read the first row.
        ASSERT_EQ(ds->RecordCount(), c.Rows) << c.Case;
        ds->First();
        EXPECT_EQ(ds->FieldByName(QStringLiteral("YOUR_PORTION"))->AsCurrency(), Currency::Parse(QLatin1String(c.Portion))) << c.Case;
        EXPECT_EQ(ds->FieldByName(QStringLiteral("CLIENT_NAME"))->AsString(), QStringLiteral("Larsen, Mia")) << c.Case;
        EXPECT_EQ(ds->FieldByName(QStringLiteral("HEADERLOCATION_ID"))->AsInteger(), 2) << "the service location" << c.Case;
        if (*c.Party)
            EXPECT_EQ(ds->FieldByName(QStringLiteral("PARTY_NAME"))->AsString(), QLatin1String(c.Party)) << c.Case;
        else
            EXPECT_EQ(ds->FieldByName(QStringLiteral("SHOW_CLIENTINFO"))->AsString(), QStringLiteral("Y")) << c.Case;
    }
    // Her own $5.00 not applied yet is hers: the fund's statement neither shows it nor takes it off what the fund owes.
    const auto unapplied = [&](int APayor) {
        // The client pays for herself, so for 112 the same queue goes in as payors and as clients.
        // The fund's query names no client queue and passes 0.
        const int queue = Queue(QString::number(APayor));
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("AccountStatements"), names,
                                                       {1, "N", QDate(2026, 12, 1), QDate(2026, 12, 31), -1, queue,
                                                        APayor == 112 ? queue : 0, "S", "N"}));
        EXPECT_GT(ds->RecordCount(), 0) << APayor;
        ds->First();
        // Both totals are read from the first row, and returning them as a pair lets the statement
        // be compared before and after the payment.
        return std::pair{ds->FieldByName(QStringLiteral("TOTAL_UNAPPLIED"))->AsCurrency(),
                         ds->FieldByName(QStringLiteral("DUE_AMOUNT"))->AsCurrency()};
    };
    // Both statements are read before the payment is inserted, as they are the baseline for the
    // comparisons below.
    const auto fund = unapplied(274), hers = unapplied(112);
    // Records 5.00 paid by the client on her earliest incident, dated inside the December span the
    // statements cover.
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (CLIENT_ID, INCIDENT_ID, PARTY_ID, LOCATION_ID, PAYMENT_DATE, "
                               "AMOUNT, WRITE_OFF, COMMITTED) SELECT 112, MIN(ID), 112, 2, '2026-12-10', '5.00', 'N', 'Y' "
                               "FROM INCIDENT WHERE CLIENT_ID = 112"));
    // The null TRANSACTIONFEE_ID is what leaves the 5.00 unapplied. last_insert_rowid() refers to
    // the header inserted just before, so no other insert may come between the two statements.
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) VALUES "
                               "(last_insert_rowid(), NULL, '5.00', 'N')"));
    EXPECT_EQ(fund.first, Currency());
    // The pair is compared whole: the fund's unapplied total stays at 0 and its due amount does
    // not drop.
    EXPECT_EQ(unapplied(274), fund);
    // For the client the same 5.00 moves both figures, in opposite directions: unapplied rises by
    // 5 and the amount due falls by 5.
    EXPECT_EQ(unapplied(112), std::pair(hers.first + Currency::Parse(QStringLiteral("5")), hers.second - Currency::Parse(QStringLiteral("5"))));
    // The list comes back as text in which an id follows an equals sign, so the checks look for
    // "=274" and "=112" without fixing the names or the order.
    const QString payors = Client->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("StatementsPayorList"), {112, -1}).toString();
    EXPECT_TRUE(payors.contains(QStringLiteral("=274"))) << payors.toStdString();
    EXPECT_TRUE(payors.contains(QStringLiteral("=112"))) << payors.toStdString();
}

// Follows one desk payment of 110 through the receipt queries: from payment line to header, to the
// mail's recipient and wording, to the printed rows.
TEST_F(StatementsServer, ReceiptsOfPaymentHeadersAndTheirRows)
{
    const int desk = Server.Scalar(QStringLiteral("SELECT ID FROM PAYMENT_HEADER WHERE DESCRIPTION = 'Evaluation paid at the desk'")).toInt();
    // A payment header can have several payment lines; the lowest id serves as the sample line.
    const int line = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PAYMENT WHERE PAYMENTHEADER_ID = ?"), {desk}).toInt();
    ASSERT_GT(desk, 0);
    // Takes header ids and payment ids as two texts, with "-1" for none, and joins the header ids
    // found with commas, so a duplicate would show as an extra entry.
    const auto headers = [&](const QString &AHeaders, const QString &APayments) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("GetDistinctPaymentHeaderIDs"), QVariantList{AHeaders, APayments}));
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QStringLiteral("PAYMENTHEADER_ID"))->AsString();
        return out.join(u',');
    };
    EXPECT_EQ(headers(QStringLiteral("-1"), QString::number(line)), QString::number(desk)) << "a payment's header";
    // The header is named directly and also reached through its line, yet it must come back a
    // single time or the receipt would be produced twice.
    EXPECT_EQ(headers(QString::number(desk), QString::number(line)), QString::number(desk)) << "each header once";
    EXPECT_EQ(headers(QStringLiteral("-1"), QStringLiteral("-1")), QString());

    // The sign tells the server what the id is: positive for a payment header, negative for a
    // payment line. Both forms must lead to the same recipient.
    for (int asked : {desk, -line}) {
        std::unique_ptr<TDataSet> info(Client->OpenQuery(Report, QStringLiteral("ReceiptEmailInfo"), {"PaymentHeaderID"}, {asked}));
        ASSERT_EQ(info->RecordCount(), 1) << asked;
        EXPECT_EQ(info->FieldByName(QStringLiteral("TO_ADDRESS"))->AsString(), QStringLiteral("rachel.dawson@example.com")) << asked;
    }
    // The receipt template of the payment's office is what the mail says.
    Server.Exec(QStringLiteral("UPDATE LOCATION_SCHEDULE SET RECEIPT_EMAIL_SUBJECT = 'Your receipt from us', "
                               "RECEIPT_EMAIL_FROMADDRESS = 'front@example.com' WHERE LOCATION_ID = (SELECT LOCATION_ID "
                               "FROM PAYMENT_HEADER WHERE ID = ?)"),
                {desk});
    {
        // Opened anew after the update, because the datasets above were read before the template
        // was set.
        std::unique_ptr<TDataSet> info(Client->OpenQuery(Report, QStringLiteral("ReceiptEmailInfo"), {"PaymentHeaderID"}, {desk}));
        EXPECT_EQ(info->FieldByName(QStringLiteral("EMAIL_SUBJECT"))->AsString(), QStringLiteral("Your receipt from us"));
        EXPECT_EQ(info->FieldByName(QStringLiteral("FROM_ADDRESS"))->AsString(), QStringLiteral("front@example.com"));
    }
    // The flag must not change the number of rows or the amount here, as the payment has one line:
    // either way one row of 110.
    for (const char *with : {"N", "Y"}) {
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("PaymentReceipt"),
                                                         {"PaymentHeaderID", "IncidentID", "WithPayment"}, {desk, -1, with}));
        ASSERT_EQ(rows->RecordCount(), 1) << with;
        EXPECT_EQ(rows->FieldByName(QStringLiteral("PAYMENT_AMOUNT"))->AsCurrency(), Currency(110)) << with;
        EXPECT_EQ(rows->FieldByName(QStringLiteral("PAYMENT_DESCRIPTION"))->AsString(), QStringLiteral("Cash - Evaluation paid at the desk"));
        EXPECT_EQ(rows->FieldByName(QStringLiteral("CLIENT_NAME"))->AsString(), QStringLiteral("Dawson, Emily"));
    }
    // FEE_DESCRIPTION is checked with WithPayment "Y", where the row names the service the money
    // was applied to.
    std::unique_ptr<TDataSet> detail(Client->OpenQuery(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("PaymentReceipt"),
                                                       {"PaymentHeaderID", "IncidentID", "WithPayment"}, {desk, -1, "Y"}));
    EXPECT_EQ(detail->FieldByName(QStringLiteral("FEE_DESCRIPTION"))->AsString(), QStringLiteral("PT evaluation, low complexity"));
    std::unique_ptr<TDataSet> settings(Client->OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("GenericReceiptSettings"), QStringList{}, {}));
    ASSERT_EQ(settings->RecordCount(), 1);
    EXPECT_EQ(settings->FieldByName(QStringLiteral("BOTTOM_MESSAGE"))->AsString(), QStringLiteral("Thank you for your visit."));
    std::unique_ptr<TDataSet> title(Client->OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("PaymentReportTitleInfo"),
                                                      {"PaymentHeaderID", "UserID"}, {desk, 1}));
    ASSERT_EQ(title->RecordCount(), 1);
    EXPECT_EQ(title->FieldByName(QStringLiteral("COMPANY_NAME"))->AsString(), QStringLiteral("Kalmora Demo Clinic"));
}

// The statement and invoice mails say what the office's templates on the mail
// settings screen say (saved through that screen's own dataset), read by a
// biller who holds only the statements and the invoices; an office template
// left blank keeps the practice's words, and its name switch off greets
// without a name.
TEST_F(StatementsServer, StatementAndInvoiceMailsTakeTheOfficesTemplates)
{
    // The invoice has to be billed by location 1, because that is the office whose templates are
    // edited below; another office's invoice would not show them.
    const int invoice = Server.Scalar(QStringLiteral("SELECT MIN(INVOICE_NO) FROM INVOICE WHERE BILLINGLOCATION_ID = 1 "
                                                     "AND COALESCE(DELETED, 'N') <> 'Y'")).toInt();
    ASSERT_GT(invoice, 0);
    {
        // The templates are saved before the sign-in further down, since the biller is given the
        // statements and invoices screens and not the one that edits mail settings.
        std::unique_ptr<TDataSet> settings(Client->OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("EMAIL_SETTING"),
                                                             QStringList{}, {}));
        ASSERT_TRUE(settings->Locate(QStringLiteral("ID"), 1));
        settings->Edit();
        // The invoice sender address and the invoice name switch are left out on purpose of
        // comparison: the checks at the end expect their previous values to remain in effect.
        const std::pair<const char *, const char *> template_[] = {
            {"STATEMENT_EMAIL_SUBJECT", "Your statement from the clinic"},
            {"STATEMENT_EMAIL_FROMADDRESS", "accounts@clinic.example"},
            {"STATEMENT_EMAIL_USENAME", "N"},
            {"INVOICE_EMAIL_SUBJECT", "Your invoice from us"},
            {"INVOICE_EMAIL_FULLNAME", "Billing desk"},
            {"INVOICE_EMAIL_FOOTER", "Kind regards"}};
        for (const auto &[field, value] : template_)
            settings->FieldByName(QLatin1String(field))->SetValue(QLatin1String(value));
        // Post() completes the edit in the local dataset, and ApplyChange() then sends it to the
        // server. Both are needed, in this order, before the mails can show the new words.
        settings->Post();
        Client->ApplyChange(QStringLiteral("SERVICE_LOOKUP.EMAIL_SETTING"), settings.get());
    }
    // From here on the queries run as a user holding just these two screens, so the test also
    // shows that reading the templates needs no right to the settings screen.
    SignInHolding(QStringLiteral("biller"), {ClientStatementsScreen, InvoicesScreen});

    const QStringList mail{"EMAIL_SUBJECT", "FROM_ADDRESS", "HELLO_NAME"};
    // Joins the named fields with bars, so an empty last field still shows as a closing bar.
    const auto texts = [&](TDataSet &ds, const QStringList &AFields) {
        QStringList out;
        for (const QString &f : AFields)
            out << ds.FieldByName(f)->AsString();
        return out.join(u'|');
    };
    const std::unique_ptr<TDataSet> statement = Statements(QStringLiteral("104"));
    ASSERT_GT(statement->RecordCount(), 0);
    statement->First();
    // Nothing follows the last bar because the statement name switch is "N", which leaves
    // HELLO_NAME empty.
    EXPECT_EQ(texts(*statement, mail), QStringLiteral("Your statement from the clinic|accounts@clinic.example|"));
    // Party 0 names no payer, and the client alone is enough for the server to find the office's
    // template.
    std::unique_ptr<TDataSet> info(Client->OpenQuery(Report, QStringLiteral("StatementEmailInfo"),
                                                     {"PartyID", "ClientID", "IncidentID", "LocationType"}, {0, 104, -1, "B"}));
    ASSERT_EQ(info->RecordCount(), 1);
    EXPECT_EQ(texts(*info, mail), QStringLiteral("Your statement from the clinic|accounts@clinic.example|"));

    std::unique_ptr<TDataSet> invoiceMail(Client->OpenQuery(QStringLiteral("SERVICE_INVOICE"), QStringLiteral("EmailInfo"),
                                                            {"InvoiceNo"}, {invoice}));
    ASSERT_EQ(invoiceMail->RecordCount(), 1);
    // Three texts come from the template. The sender address was not set there, so the practice's
    // billing address stands in.
    EXPECT_EQ(texts(*invoiceMail, {"EMAIL_SUBJECT", "FROM_FULLNAME", "EMAIL_FOOTER", "FROM_ADDRESS"}),
              QStringLiteral("Your invoice from us|Billing desk|Kind regards|billing@clinic.example"));
    // The name switch was turned off for statements alone, so the invoice mail still greets by
    // name.
    EXPECT_FALSE(invoiceMail->FieldByName(QStringLiteral("HELLO_NAME"))->AsString().isEmpty());
}

// The same number can mean different records, so IDType decides where the server looks: 104 finds
// a fax number as type 2, a client, and nothing as type 1, an incident.
TEST_F(StatementsServer, FaxRecipientsOfClientsPayorsAndPaymentsComeFromTheirRecords)
{
    const int desk = Server.Scalar(QStringLiteral("SELECT ID FROM PAYMENT_HEADER WHERE DESCRIPTION = 'Evaluation paid at the desk'")).toInt();
    // Gives contact 104 a known number before the cases run; the client case and the payment case
    // both expect it.
    Server.Exec(QStringLiteral("UPDATE CONTACT SET FAX = '2175551999' WHERE ID = 104"));
    const struct
    {
        const char *Case;
        int ID, Type;
        // An empty string means that no row is expected, not a row with a blank number.
        const char *Fax;
    } cases[] = {{"a payor with a fax number", 271, 11, "3125550172"},
                 {"a payor without one", 274, 11, ""},
                 {"a client", 104, 2, "2175551999"},
                 {"the payer of a payment", desk, 4, "2175551999"},
                 {"an incident is not a contact", 104, 1, ""}};
    for (const auto &c : cases) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("FaxRecipientList"), {"ID", "IDType"}, {c.ID, c.Type}));
        // Tests the first character. A record without a number yields an empty list, so there is
        // no row to read and the loop goes on to the next case.
        if (!*c.Fax) {
            EXPECT_EQ(ds->RecordCount(), 0) << c.Case;
            continue;
        }
        ASSERT_EQ(ds->RecordCount(), 1) << c.Case;
        ds->First();
        EXPECT_EQ(ds->FieldByName(QStringLiteral("FAX"))->AsString(), QLatin1String(c.Fax)) << c.Case;
    }
    // Recipients kept for the record come instead of its own number.
    Server.Exec(QStringLiteral("INSERT INTO FAX_RECIPIENTS (RECORD_ID, ID_TYPE, CONTACT_ID, RECIPIENT_NAME, FAX) VALUES "
                               "(271, 11, 0, 'Claims desk', '3125550999')"));
    // Payor 271 answered with 3125550172 in the first case. With a kept recipient it must still
    // give one row, now 3125550999: the kept one replaces the record's own number and is not added
    // to it.
    std::unique_ptr<TDataSet> kept(Client->OpenQuery(Report, QStringLiteral("FaxRecipientList"), {"ID", "IDType"}, {271, 11}));
    ASSERT_EQ(kept->RecordCount(), 1);
    EXPECT_EQ(kept->FieldByName(QStringLiteral("FAX"))->AsString(), QStringLiteral("3125550999"));
}

// The content switches of both statements, each on the rows it shapes: a
// row is "group|first line of the text|charge", the text's further lines
// listed after it.
TEST_F(StatementsServer, TheContentSwitchesShapeTheRows)
{
    // A second service on Emily's last visit day, with a modifier on the
    // one before; Claire Adams's NPI number.
    Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, DESCRIPTION, "
                               "PROVIDER_ID, SERVICELOCATION_ID) SELECT 3390, INCIDENT_ID, SERVICE_DATE, FEE_ID, 'Gait "
                               "training', PROVIDER_ID, SERVICELOCATION_ID FROM SERVICE_TRANSACTION WHERE ID = 5403"));
    // Gives the new service its charge of 30. On a day that already holds a charge of 48, the day
    // total below becomes 48 + 30 = 78.
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED, DELETED) "
                               "VALUES (3390, 3390, 104, 30, 'Y', 'N')"));
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET MODIFIER1 = 'GP', MODIFIER2 = '59' WHERE ID = 5402"));
    Server.Exec(QStringLiteral("INSERT OR REPLACE INTO PROVIDER (ID, LICENSE) VALUES (221, '1234567893')"));
    // The fund pays its share of Mia Larsen's evaluation by cheque.
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, INCIDENT_ID, PARTY_ID, PAYMENT_DATE, "
                               "PAYMENTMETHOD_ID, AMOUNT, WRITE_OFF) VALUES (3391, 112, 310, 274, '2026-12-10', 1, 88, 'N')"));
    // Ties the cheque to the charge line by fixed ids, so the 88 counts as applied and the
    // statements can list it as a payment.
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT (ID, PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT) VALUES (3391, 3391, 6301, 88)"));
    // Turns a result into one text per row, with line breaks shown as slashes. The two reports
    // keep the charge in different columns, so the function name picks SERVICE_CHARGE or
    // TOTAL_AMOUNT.
    const auto rows = [&](const QString &AFunction, QStringList ANames, QVariantList AValues) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, AFunction, ANames, AValues));
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << Field(*ds, "GROUP_ID") + u'|' + Field(*ds, "FEE_DESCRIPTION").replace(u'\n', u'/') + u'|' +
                       Field(*ds, AFunction == QLatin1String("ClientStatements") ? "SERVICE_CHARGE" : "TOTAL_AMOUNT");
        return out;
    };
    // Client statement with extra switches appended; names and values must grow together.
    // ProviderInfo "X" prints no provider line, "Y" prints it without the NPI number and "N" with
    // it, so the default keeps the other cases short.
    const auto emily = [&](const QStringList &ANames, const QVariantList &AValues, const char *AProviderInfo = "X") {
        return rows(QStringLiteral("ClientStatements"),
                    QStringList{"StartDate", "EndDate", "ClientQueueID", "ProviderInfo"} + ANames,
                    QVariantList{QDate(2026, 10, 1), QDate(2026, 11, 30), Queue(QStringLiteral("104")),
                                 QLatin1String(AProviderInfo)} + AValues);
    };
    // Account statement over two months from the start date: 1 October gives 30 November, and 1
    // December gives 31 January. NoProviderLicense "Y" leaves the licence number off the provider
    // line.
    const auto account = [&](const QString &AClient, const QDate &AStart, const QStringList &ANames, const QVariantList &AValues,
                             const char *ANoLicense = "Y") {
        return rows(QStringLiteral("AccountStatements"),
                    QStringList{"StatementType", "StartDate", "EndDate", "ClientQueueID", "NoProviderLicense"} + ANames,
                    QVariantList{1, AStart, AStart.addMonths(2).addDays(-1), Queue(AClient), QLatin1String(ANoLicense)} + AValues);
    };
    // Skips the first two rows, the client's two services, so that just the payments remain to
    // compare with and without the insurer's detail.
    const auto miasOwn = [&](const char *AInsurerDetail) {
        return rows(QStringLiteral("ClientStatements"),
                    QStringList{"StartDate", "EndDate", "ClientQueueID", "ProviderInfo", "ShowPayorPaymentDetail"},
                    QVariantList{QDate(2026, 12, 1), QDate(2026, 12, 31), Queue(QStringLiteral("112")), "X",
                                 QLatin1String(AInsurerDetail)})
            .mid(2);
    };
    const QString emilys = QStringLiteral("104"), mias = QStringLiteral("112");
    const QDate october(2026, 10, 1), december(2026, 12, 1);
    const QString provider = QStringLiteral("Provider: Adams, Claire, PT, DPT");
    const struct
    {
        // The queries run while this table is being built, so the inserts and updates above must
        // come before it. Cases that use mid() keep just the rows their switch affects.
        const char *Case;
        QStringList Rows, Expected;
    } cases[] = {
        {"plain", emily({}, {}),
         {"1|PT evaluation, low complexity|110", "1|Therapeutic exercise|45", "1|Gait training|30", "1|Manual therapy|48",
          "2|Payment - Cash|-110"}},
        {"visit history only: the visits, no payments", emily({"OnlyVisitHistory"}, {"Y"}),
         {"1|PT evaluation, low complexity|110", "1|Therapeutic exercise|45", "1|Gait training|30", "1|Manual therapy|48"}},
        {"day totals: one line a day under the phrase", emily({"OnlyDayTotals", "DayVisitPhrase"}, {"Y", " Treatment visit "}),
         {"1|Treatment visit|110", "1|Treatment visit|45", "1|Treatment visit|78", "2|Payment - Cash|-110"}},
        {"modifiers", emily({"OnlyVisitHistory", "IncludeModifiers"}, {"Y", "Y"}).mid(1, 1), {"1|Therapeutic exercise [GP 59]|45"}},
        {"diagnosis", emily({"OnlyVisitHistory", "ShowDiagnosticDetails", "IncidentID"}, {"Y", "Y", 304}).mid(0, 1),
         {"1|PT evaluation, low complexity/Diagnosis: S93.401|110"}},
        {"provider with NPI", emily({"OnlyVisitHistory"}, {"Y"}, "N").mid(0, 1),
         {"1|PT evaluation, low complexity/" + provider + ", NPI# 1234567893|110"}},
        {"provider without NPI", emily({"OnlyVisitHistory"}, {"Y"}, "Y").mid(0, 1),
         {"1|PT evaluation, low complexity/" + provider + "|110"}},
        {"account: provider without licence, her payment", account(mias, december, {}, {}),
         {"1|Evaluation (97161)/Provider: Brooks, Martin, OT|110", "1|Therapeutic exercise (97110)/Provider: Brooks, Martin, OT|45",
          "2|Payment|-22"}},
        {"account: split, no payments", account(mias, december, {"ShowFullSplitInfo", "NotShowPayments"}, {"Y", "Y"}),
         {"1|Evaluation (97161)/Provider: Brooks, Martin, OT/Split: Riverbend Workers Fund 88.00|110",
          "1|Therapeutic exercise (97110)/Provider: Brooks, Martin, OT|45"}},
        {"account: payments kept, adjustments left out", account(mias, december, {"NotShowAdjustments"}, {"Y"}).mid(2),
         {"2|Payment|-22"}},
        {"client: the insurer's payment only with its detail", miasOwn("Y"),
         {"2|Payment|-22", "2|Payment - Cheque (Riverbend Workers Fund)|-88"}},
        {"client: her own payment only", miasOwn("N"), {"2|Payment|-22"}},
        {"account: fee details and licence", account(emilys, october, {"ShowFeeDetails"}, {"Y"}, "N").mid(0, 1),
         {"1|97161 PT evaluation, low complexity/" + provider + ", NPI# 1234567893|110"}},
    };
    // Joining the rows compares their number, order and content at once, and the conversion to
    // std::string makes a failure print as readable lines.
    for (const auto &c : cases)
        EXPECT_EQ(c.Rows.join(u'\n').toStdString(), c.Expected.join(u'\n').toStdString()) << c.Case;
}

// The generic receipt of invoice 4401: the desk payment made on its lines,
// none once that payment is voided (the invoice stays, without payment), and
// nothing for a deleted invoice or an unknown number.
TEST_F(StatementsServer, TheGenericReceiptListsTheLivePaymentsOnTheInvoicesLines)
{
    // Opens the receipt afresh on each call, so the changes made between the calls below become
    // visible.
    const auto receipt = [this](int ANumber) {
        return std::unique_ptr<TDataSet>(Client->OpenQuery(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("GenericReceipt"),
                                                           {"InvoiceNo"}, {ANumber}));
    };
    std::unique_ptr<TDataSet> paid = receipt(4401);
    ASSERT_EQ(paid->RecordCount(), 1);
    EXPECT_EQ(Field(*paid, "INVOICE_NUMBER"), QStringLiteral("4401"));
    // The invoice total and the payment are separate figures: 155 invoiced and 110 paid.
    EXPECT_EQ(paid->FieldByName(QStringLiteral("INVOICE_AMOUNT"))->AsCurrency(), Currency(155));
    EXPECT_EQ(paid->FieldByName(QStringLiteral("PAYMENT_AMOUNT"))->AsCurrency(), Currency(110));
    EXPECT_EQ(Field(*paid, "PAYMENT_DESCRIPTION"), QStringLiteral("Cash - Evaluation paid at the desk"));

    Server.Exec(QStringLiteral("UPDATE PAYMENT_HEADER SET VOIDED = 'Y' WHERE DESCRIPTION = 'Evaluation paid at the desk'"));
    std::unique_ptr<TDataSet> voided = receipt(4401);
    ASSERT_EQ(voided->RecordCount(), 1);
    // Null and not 0: without a live payment the row describes the invoice alone.
    EXPECT_TRUE(voided->FieldByName(QStringLiteral("PAYMENT_AMOUNT"))->IsNull());

    Server.Exec(QStringLiteral("UPDATE INVOICE SET DELETED = 'Y' WHERE INVOICE_NO = 4401"));
    EXPECT_EQ(receipt(4401)->RecordCount(), 0);
    // An unknown number behaves like a deleted invoice: an empty result and no error.
    EXPECT_EQ(receipt(987654)->RecordCount(), 0);
}

// The statement run's division, office and dates narrow its services as the
// incident and overdue filters do: its own value keeps Emily's four rows,
// another leaves none.
TEST_F(StatementsServer, TheDivisionOfficeAndDatesOfAStatementRunNarrowItsServices)
{
    // The run is made by a user who holds the client statements screen and nothing else, which
    // shows that the added filters need no further right.
    SignInHolding(QStringLiteral("statements"), {ClientStatementsScreen});
    const int division = Server.Scalar(QStringLiteral("SELECT DIVISION_ID FROM INCIDENT WHERE ID = 304")).toInt();
    // A service without an office of its own takes that of its incident, hence the COALESCE.
    const int office = Server.Scalar(QStringLiteral("SELECT MIN(COALESCE(T.SERVICELOCATION_ID, I.SERVICELOCATION_ID)) FROM "
                                                    "SERVICE_TRANSACTION T JOIN INCIDENT I ON I.ID = T.INCIDENT_ID WHERE "
                                                    "T.INCIDENT_ID = 304"))
                           .toInt();
    ASSERT_GT(division, 0);
    ASSERT_GT(office, 0);
    // Puts the incident's services in one office, so the office filter keeps or drops them
    // together and the expected count is 4 or 0, not a part of them.
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET SERVICELOCATION_ID = ? WHERE INCIDENT_ID = 304"), {office});
    // A real office other than hers, so the empty result comes from the filter and not from an
    // unknown id.
    const int otherOffice = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM LOCATIONS WHERE ID <> ?"), {office}).toInt();
    ASSERT_GT(otherOffice, 0);
    const struct
    {
        const char *Case;
        // A value of -1 leaves that filter open, so each case narrows by one thing at a time.
        int Division, Office;
        QDate From, To;
        // The payment row goes with its services: where the filter excludes them the count is 0,
        // not 1.
        int Rows;
    } cases[] = {
        {"every division and office", -1, -1, {2026, 10, 1}, {2026, 11, 30}, 4},
        {"her division", division, -1, {2026, 10, 1}, {2026, 11, 30}, 4},
        {"another division", division + 1000, -1, {2026, 10, 1}, {2026, 11, 30}, 0},
        {"her services' office", -1, office, {2026, 10, 1}, {2026, 11, 30}, 4},
        {"another office", -1, otherOffice, {2026, 10, 1}, {2026, 11, 30}, 0},
        {"a span before her services", -1, -1, {2026, 1, 1}, {2026, 1, 31}, 0},
    };
    for (const auto &c : cases) {
        // Works on a copy because ClientNames is shared by the other tests. DivisionID goes last,
        // matching c.Division at the end of the values.
        QStringList names = ClientNames;
        names << QStringLiteral("DivisionID");
        const QVariantList values{"N", c.From, c.To, -1, 0, 0, Queue(QStringLiteral("104")), "B", "N", c.Office, c.Division};
        const std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("ClientStatements"), names, values));
        // Checked before use, so that a query returning no dataset is reported by case and not
        // dereferenced.
        ASSERT_TRUE(ds) << c.Case;
        EXPECT_EQ(ds->RecordCount(), c.Rows) << c.Case;
    }
}
