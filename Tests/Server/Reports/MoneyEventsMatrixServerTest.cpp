// Every money event against every reader of money: one client of the demo
// database, Mia Matrix, with her payor and two incidents, goes through the
// events of an account one after the other (a payment, a partial apply, an
// unapply, unapplied money moved to her other incident, a balance moved to
// the payor, a write-off, a void, a reversal, a refund, a card charge and its
// refund, interest, a remittance with adjustments and a denial), each made
// through the function its screen calls by a user holding that screen's and
// action's rights alone. After each event every read and report function of
// the registry that answers money is run for her client, incident, payor,
// provider, office and period, and what each of its money columns moved by is set
// beside what the ledger's own figure for that scope moved by. The demo's
// other rows are in every report alike before and after, so the change is
// hers alone.
//
// The readers come from the registry (every read or report function with a
// money column); what each column is stands in Readers() below. A new
// function with money columns fails the test until it is entered there,
// with its columns' figures or the reason they are none.
#include "DemoServerTest.h"
#include "MoneyFunctions.h"

#include "Accounts/KalmoraServer.Ledger.h"
#include "Accounts/KalmoraServer.Payments.h"
#include "Core/KalmoraServerAccess.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Currency.h"
#include "DB.h"
#include "DateUtils.h"
#include "Variants.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QSqlQuery>

#include <QSet>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <tuple>

namespace MoneyEventsMatrixServerTestLocal {

// The service that the events, most set-up calls and the client queue of ValueOf go through.
// Sequences and the invoice run belong to other services and are named where they are called.
const QString Op = QStringLiteral("SERVICE_OPERATION");

// The ledger's figures a money column can show.
enum class TFigure
{
    // After set-up her charges are 80.00 + 20.00 + 45.00 + 60.00 + 70.00 = 275.00. A balance moved
    // to another party takes its amount off the line it leaves, so the sum over both sides stays
    // the same while each side's changes.
    Charged,    // charged, less what moved away
    Billed,     // charged on a live invoice
    Unbilled,   // charged, not on an invoice
    Paid,       // applied payments
    WrittenOff, // applied write-offs
    Applied,    // paid and written off
    Due,        // charged less applied
    Unapplied,  // money received not applied yet
    // With 20.00 applied to one line, and 15.00 of a 50.00 cheque to another, due is 275.00 -
    // 35.00 = 240.00. The cheque's other 35.00 is unapplied, so owed is 205.00.
    Owed,       // due less unapplied money
    // Applying or unapplying money leaves this figure alone, as it only shifts between the two
    // parts. In the example above it is 35.00 + 35.00 = 70.00, and 275.00 - 70.00 gives the same
    // 205.00 owed.
    Received,   // money held by live payments: applied and unapplied
    Credited,   // received and written off: every credit of the account
    InvoicedDue, // due on the lines a live invoice holds
    InvoicedOwed // that less unapplied money
};
// Whose lines a column counts.
enum class TSide
{
    // For charges, and for what is applied to them, the side is that of the charge line. For
    // unapplied and received money it is the party of the payment header. Ledger() builds the two
    // conditions separately.
    Both,
    Client,
    Payor
};

// Ties one column of a reader to the ledger figure it must move with. The comparison is of
// movements, so a column may start at another amount than the ledger as long as both change alike.
struct TColumn
{
    // Must equal the registry's column name exactly: a misspelt name leaves the real column
    // without an entry, and a reader that gives no Other reason then fails the check at the start
    // of the test.
    const char *Name;
    TFigure Figure;
    TSide Side = TSide::Both;
    // The column repeats one total on every row (a statement's): read once.
    bool Repeated = false;
};

// A money reader: a read or report function and what its money columns are.
// Columns not listed are none of the ledger's figures: Other says why.
struct TReader
{
    // The service and the function joined by a dot, compared whole with TMoneyFunction::Key().
    const char *Key; // "SERVICE.FUNC"
    // Empty for a reader that is entered but not run. With columns listed, the reader is read
    // before the first event and after each one that is not refused.
    std::vector<TColumn> Columns;
    // Has two uses. With no columns it is the reason printed for leaving the reader out; beside
    // columns it excuses those of the registry that are not listed. Without it each money column
    // must be listed.
    const char *Other = nullptr;
    // Rows that count: those whose field has the value (a view's totals
    // row); all when the field is none.
    const char *RowField = nullptr;
    // Read only when RowField is set. The account views in the table use 10 on TRANSACTION_TYPE,
    // so their detail rows are not added on top of the totals row.
    int RowValue = 0;
    // A report read in pages: the function that counts its batches.
    const char *Batches = nullptr;
    // Its rows are her incident's, or all of hers, whatever it was asked.
    bool ByIncident = false;
    // Wins over ByIncident and over an incident among the parameters, see Snapshot(). It serves a
    // reader that takes an incident but answers for the whole client.
    bool ByClient = false;
    // A call answering one figure of her incident, not rows.
    bool CallOfIncident = false;
};

// The table stands at the end, behind the using enum lines that keep its entries short, while the
// test before it already needs it.
const std::vector<TReader> &Readers();

// The names are picked by the enumerator's position, so a figure added to TFigure needs its name
// at the same place here. InvoicedDue is at index 11 and gives "invoiced due".
QString FigureName(TFigure AFigure)
{
    static const char *const names[] = {"charged", "billed",   "unbilled", "paid",         "written off",
                                        "applied", "due",      "unapplied", "owed",        "received",
                                        "credited", "invoiced due", "invoiced owed"};
    return QLatin1String(names[int(AFigure)]);
}

// Turns a null or empty answer, such as a sum over no rows, into 0, so a figure with nothing
// behind it can still be subtracted.
Currency Money(const QVariant &AValue) { return VarToCurrency(AValue.toString().isEmpty() ? QVariant(0) : AValue); }

// A money function of the registry: its key and money columns.

// The scope a reader was asked for: the client always, her incident when the
// reader took one.
struct TScope
{
    // False means all of her account. The two scopes can part at an event: 10.00 of unapplied
    // money moved to her other incident lowers the incident's unapplied figure by 10.00 and leaves
    // her whole one as it was.
    bool Incident = false;
};

// One reader's answer: each money column summed over its rows, and the scope it was asked.
struct TReading
{
    // Stays false when no parameter set was accepted or a paged read broke off. Such a reading is
    // reported for the first snapshot, and the cells of a reader without an answer are not
    // compared.
    bool Answered = false;
    // The text of the last parameter set refused. It can remain from an earlier try even when a
    // later one answered, so Answered decides, not this.
    QString Refusal;
    TScope Scope;
    int Rows = 0; // the rows that counted
    // By column name. Read() and ReadPages() set each column to 0 before adding rows, so a report
    // that came back empty still has a figure to compare.
    QMap<QString, Currency> Sums;
};

// SetUp() builds the account on a fresh demo server; Events() holds what is done to it, Ledger()
// computes the expected figures and Read() the shown ones, and Snapshot() takes both at one
// moment. The events lean on each other through the charge lines and Headers, so they work only in
// the order listed and on the amounts set up here.
class MoneyEventsMatrix : public TDemoServerTest
{
protected:
    // Her own IDs are inserted outright, so they must be free in the demo database. The provider
    // is not inserted here and must be there already.
    static constexpr int Mia = 83001, Payor = 83003, Incident = 83011, OtherIncident = 83012, Provider = 221, Office = 1;
    QDate Today = QDate::currentDate();
    QDate ServiceDay; // the services and their invoices, before any other invoice of the demo
    int Division = 0;
    // IDs of the charge lines, taken from Services() by position. C1 is 20.00, C2 45.00, P1 80.00,
    // P3 60.00 and P4 70.00.
    int C1 = 0, C2 = 0, P1 = 0, P3 = 0, P4 = 0; // charge lines: client's and payor's
    int S1 = 0, S3 = 0, S4 = 0;                // services the payor was billed for
    // Written by the events that take money in and read by later ones. The keys are "cash",
    // "cheque" and "card"; a missing key would read as header 0.
    QMap<QString, int> Headers;                // payments made by the events, by name
    int NextRemittance = 83400;

    // Goes through the fixture's own client, unlike the events, which use the client of the user
    // made for them. Set-up and readers therefore don't depend on an event's rights.
    QVariant Call(const QString &AService, const char *AFunc, const QVariantList &AArgs)
    {
        return Client->CallFunc(AService, QLatin1String(AFunc), AArgs);
    }
    // Takes the lowest ID when a code occurs more than once, so the choice is the same at each
    // call. A code that is not there gives 0.
    int Method(const char *ACode)
    {
        return Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = ?"), {QLatin1String(ACode)}).toInt();
    }
    int Fee(const char *ACode)
    {
        return Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM FEE WHERE CODE = ?"), {QLatin1String(ACode)}).toInt();
    }
    // For IDs and counts: a null answer becomes 0, which callers can tell from a real ID.
    int Int(const QString &ASql, const QVariantList &ABinds = {}) { return Server.Scalar(ASql, ABinds).toInt(); }

    // ---------------------------------------------------------------- set-up (the administrator)

    void SetUp() override
    {
        // The base set-up comes first because the statements and calls below use its server and
        // signed-in client.
        TDemoServerTest::SetUp();
        // Her services and invoices come before every invoice of the demo, so
        // interest is due on hers alone.
        const QDate first = QDate::fromString(
            Server.Scalar(QStringLiteral("SELECT MIN(SUBSTR(INVOICE_DATE, 1, 10)) FROM INVOICE")).toString(), Qt::ISODate);
        // Forty days before the demo's first invoice, or before today if that is earlier or there
        // is none. With a first invoice of 10 March 2024 the services fall on 30 January 2024.
        ServiceDay = (first.isValid() ? std::min(first, Today) : Today).addDays(-40);
        // A fatal assertion inside a helper leaves only that helper. The wrapper ends the set-up
        // as well, so the events don't start on half an account.
        ASSERT_NO_FATAL_FAILURE(MasterData(first.isValid() ? first : Today));
        ASSERT_NO_FATAL_FAILURE(Services());
    }

    // Writes by SQL what the account hangs on: division, client, payor, two incidents, a diagnosis
    // and the office's interest terms. Services() follows, as its charges refer to these rows.
    void MasterData(const QDate &AFirstInvoice)
    {
        Server.Exec(QStringLiteral("INSERT INTO DIVISION (CODE, DESCRIPTION, DELETED) VALUES ('MTRX', 'Matrix Clinic', 'N')"));
        // The database gives the ID, so it is read back by the description, which must be unique
        // among divisions.
        Division = Int(QStringLiteral("SELECT ID FROM DIVISION WHERE DESCRIPTION = 'Matrix Clinic'"));
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, CITY, "
                                   "COUNTRY_ID, LOCATION_ID, DELETED) VALUES (?, 'PT', 'Matrix', 'Mia', 'Matrix, Mia', "
                                   "'Springfield', 2, ?, 'N')"),
                    {Mia, Office});
        // The client row takes the ID of the contact row above it, and the payor below does the
        // same. That is why one number can stand for the person, the client and the party of a
        // charge.
        Server.Exec(QStringLiteral("INSERT INTO CLIENT (ID, FILE_NUMBER, BIRTH_DATE, GENDER, LOCATION_ID) VALUES (?, ?, "
                                   "'1980-01-01', 'F', ?)"),
                    {Mia, QString::number(Mia), Office});
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, COMPANY_NAME, DISPLAY_NAME, CITY, COUNTRY_ID, "
                                   "DELETED) VALUES (?, 'PA', 'Matrix Mutual', 'Matrix Mutual', 'Springfield', 2, 'N')"),
                    {Payor});
        // Left as it is if a row for this ID already exists.
        Server.Exec(QStringLiteral("INSERT OR IGNORE INTO PAYOR (ID) VALUES (?)"), {Payor});
        // Both incidents begin five days before the services. Only the first gets services; the
        // second is there to receive unapplied money, which shows whether a reader keeps the two
        // apart.
        for (const auto &[incident, what] : {std::pair{Incident, "Shoulder strain"}, std::pair{OtherIncident, "Knee"}})
            Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, CONTACT_DATE, PRIMARY_PROVIDERID, "
                                       "DIVISION_ID, SERVICELOCATION_ID, BILLINGLOCATION_ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                        {incident, Mia, QLatin1String(what), ServiceDay.addDays(-5), Provider, Division, Office, Office});
        // Her shoulder carries one diagnosis, a demo incident's (a report by
        // diagnosis lists an incident's charges under each of its diagnoses).
        Server.Exec(QStringLiteral("INSERT INTO INCIDENT_DIAGNOSIS (INCIDENT_ID, DIAGNOSIS_ID, BODYPART_ID, INJURY_ID, ORDINAL, "
                                   "DELETED) SELECT ?, DIAGNOSIS_ID, BODYPART_ID, INJURY_ID, 1, 'N' FROM INCIDENT_DIAGNOSIS "
                                   "WHERE DIAGNOSIS_ID > 0 AND COALESCE(DELETED, 'N') <> 'Y' ORDER BY ID LIMIT 1"),
                    {Incident});
        // The office charges interest once an invoice is overdue; due days
        // such that no demo invoice is overdue today, hers (dated before them) are.
        Server.Exec(QStringLiteral("INSERT OR IGNORE INTO LOCATION (ID) VALUES (?)"), {Office});
        // With a first demo invoice 100 days old the due days are 100. That invoice is then not
        // past them, while hers, 40 days older at 140 days, is. The interest event relies on this
        // to charge her account and leave the demo's alone.
        Server.Exec(QStringLiteral("UPDATE LOCATION SET INTEREST_RATE = '2', INTEREST_DUEDAYS = ?, INTEREST_FEEID = ?, "
                                   "INTEREST_MINIMUM_CHARGE = '1', INTEREST_PROVIDERID = NULL WHERE ID = ?"),
                    {int(AFirstInvoice.daysTo(Today)), Fee("97110"), Office});
    }

    // A service of her incident on the service day, its charge lines (one per share) and their IDs.
    int Service(int ABatch, const char *AFee, const QList<std::pair<int, const char *>> &AShares, QList<int> &ALines)
    {
        // The service's price is the sum of its shares, so the two can't disagree: 80.00 for the
        // payor and 20.00 for her make a service of 100.00.
        Currency total;
        for (const auto &share : AShares)
            total += Currency::Parse(QLatin1String(share.second));
        const QVariant money = CurrencyToVariant(total);
        // The arguments go by position, so the order must stay that of CreateTransaction's
        // parameters. The amounts repeat the one total.
        const QVariantList values{-1,     Incident, ServiceDay, Fee(AFee), QLatin1String(AFee), Provider, 1,  30, 1,  1,
                                  Currency(1).ToDouble(), money, money, QString(), QString(), QString(), QString(), "Y", "N",
                                  -1,     0,        0,          money,     money,               0,        1,  "N", money, money,
                                  0,      -1,       ABatch,     Provider,  -1,                  -1,       QString()};
        const int service = VarToInt(Call(Op, "CreateTransaction", values));
        // An expectation and not an assertion, because a fatal assertion can't be used in a
        // function that returns a value. A failure here shows up again in the checks of
        // Services().
        EXPECT_GT(service, 0);
        for (const auto &[party, amount] : AShares) {
            const QVariant share = CurrencyToVariant(Currency::Parse(QLatin1String(amount)));
            // One line for each share, added to the caller's list in the order given. Services()
            // picks the lines out by that position.
            ALines << VarToInt(Call(Op, "CreateTransactionFee",
                                    {service, party, share, share, 1, 1, 0, 0, -1, "N", share, share, "N", -1}));
            EXPECT_GT(ALines.last(), 0);
        }
        return service;
    }

    // Her services, committed, and their invoices of the service day.
    void Services()
    {
        // The four services share one batch number, so the single commit below takes them
        // together.
        const int batch = VarToInt(Call(QStringLiteral("SERVICE_SEQUENCE"), "GetValue", {QStringLiteral("SEQ_BATCH"), 1}));
        QList<int> lines;
        // The payor's share stands first, which makes lines[0] the payor's 80.00 and lines[1] her
        // 20.00. Reordering shares or services would change which line each event touches.
        S1 = Service(batch, "97110", {{Payor, "80.00"}, {Mia, "20.00"}}, lines);
        Service(batch, "97112", {{Mia, "45.00"}}, lines);
        S3 = Service(batch, "97110", {{Payor, "60.00"}}, lines);
        S4 = Service(batch, "97140", {{Payor, "70.00"}}, lines);
        // Fatal, since the lines are indexed right below and a missing one would shift the others.
        ASSERT_EQ(lines.size(), 5);
        P1 = lines[0];
        C1 = lines[1];
        C2 = lines[2];
        P3 = lines[3];
        P4 = lines[4];
        // The services are committed before the invoices are made from their lines.
        Call(Op, "CommitTransactions", {batch, "Y", 0});
        // One run number for both invoices: each call below adds to it and the commit after the
        // loop takes it whole.
        const int invoices = 83301;
        // One invoice for each party: 210.00 to the payor (80.00 + 60.00 + 70.00) and 65.00 to her
        // (20.00 + 45.00). All five lines are billed from the start, so the unbilled figure begins
        // at 0.
        for (const QList<int> &fees : {QList<int>{P1, P3, P4}, QList<int>{C1, C2}}) {
            QStringList ids;
            for (int fee : fees)
                ids << QString::number(fee);
            ASSERT_FALSE(VarToStr(Call(QStringLiteral("SERVICE_INVOICE"), "ProcessIncidentInvoice",
                                       {invoices, Incident, -1, -1, QVariant(), ids.join(u','), -1, 0, QVariant(), QVariant(),
                                        ServiceDay, -1, QStringLiteral("Y"), QString(), -1}))
                             .isEmpty());
        }
        Call(Op, "CommitInvoices", {invoices, 1});
        // Makes sure the five lines sit on live invoices. Without this the billed figures and the
        // remittances, which look up the invoice of a line, would have nothing to work on.
        ASSERT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM INVOICE_LINE L JOIN INVOICE V ON V.ID = L.INVOICE_ID WHERE "
                                     "L.TRANSACTIONFEE_ID IN (?, ?, ?, ?, ?) AND COALESCE(V.DELETED, 'N') <> 'Y'"),
                      {P1, C1, C2, P3, P4}),
                  5);
    }

    // ---------------------------------------------------------------- the events' users

    // A user holding only ARights (access to each) at her office, provider
    // of her services, signed in.
    std::unique_ptr<TKalmoraAppTransportClient> UserHolding(const QString &AName, const QList<std::pair<int, int>> &ARights)
    {
        // Makes a new user each time, so no right of one event carries over to the next. If
        // signing in leaves the client empty, the test stops at its own assertion.
        const QString password = AName + QStringLiteral("#2026!");
        const int user = Server.AddUser(AName, password, AName, Office);
        Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = ? WHERE ID = ?"), {Provider, user});
        for (const auto &[right, mask] : ARights)
            Server.SetPrivilege(user, Office, right, mask);
        std::unique_ptr<TKalmoraAppTransportClient> client;
        SignInTransport(client, Server.Port(), AName, password, Office);
        return client;
    }

    // A payment record as the payment dialog posts it.
    static QString Record(int AIncident, int AParty, int AMethod, const char *AAmount, const QList<std::pair<int, const char *>> &ALines,
                          const QString &ACard = QString())
    {
        // What AAmount exceeds the applied lines by is the payment's unapplied money: a 50 cheque
        // with 15 on one line leaves 35.
        QStringList lines;
        for (const auto &[fee, applied] : ALines)
            lines << QStringLiteral("{\"transactionfee_id\":%1,\"applied\":%2}").arg(fee).arg(QLatin1String(applied));
        // The amounts go in as bare JSON numbers, so they must be plain decimals. The last arg()
        // call fills four places in one pass, so a percent sign in one of its texts is not taken
        // for another place. The account and result stay empty unless a card's answer is given.
        return QStringLiteral("{\"clientid\":%1,\"incidentid\":%2,\"partyid\":%3,\"locationid\":%4,\"date\":%5,\"type\":%6,"
                              "\"amount\":%7,\"description\":\"Matrix\",\"xc_account\":\"%8\",\"xc_result\":\"%9\","
                              "\"payments\":[%10]}")
            .arg(Mia)
            .arg(AIncident)
            .arg(AParty)
            .arg(Office)
            .arg(DateToDayNumber(QDate::currentDate()))
            .arg(AMethod)
            .arg(QLatin1String(AAmount), ACard.isEmpty() ? QString() : QStringLiteral("XXXX1111"), ACard,
                 lines.join(u','));
    }

    // The line of a header: applied to AFee, or its unapplied money (AFee 0).
    int LineOf(int AHeader, int AFee)
    {
        // Looked up at the moment of the event, as earlier events change a header's lines. Only
        // live lines count, the newest of them when there are several; with none the answer is 0.
        return Int(QStringLiteral("SELECT MAX(ID) FROM PAYMENT WHERE PAYMENTHEADER_ID = ? AND COALESCE(TRANSACTIONFEE_ID, 0) = "
                                  "? AND COALESCE(DELETED, 'N') <> 'Y'"),
                   {AHeader, AFee});
    }

    // A remittance of the payor, saved as the import saves it (the
    // administrator), for the events to post.
    struct TRemitted
    {
        // Filled by position in Events(). The amounts are meant to add up to what was billed:
        // 50.00 paid, 10.00 written off and 20.00 for the patient make 80.00, and in the denial 0
        // + 0 + 60.00 make 60.00.
        int Service, Fee;
        const char *Status, *Paid, *Billed, *WrittenOff, *PatientPart;
    };
    // Returns the batch number the posting call takes. Nothing is posted here, so the ledger moves
    // only when the event's user posts the batch.
    int SaveRemittance(const char *ATrace, const char *AAmount, const QList<TRemitted> &ALines)
    {
        // Serves as both the group's ID and its batch number, and each line below points to it
        // twice.
        const int batch = ++NextRemittance;
        Server.Exec(QStringLiteral("INSERT INTO REMITTANCE_GROUP (ID, BATCH_ID, PAYMENTMETHOD_ID, PAYMENT_DATE, CHECK_NO, "
                                   "DESCRIPTION, AMOUNT, LINE_COUNT) VALUES (?, ?, ?, ?, ?, 'MATRIX MUTUAL', ?, ?)"),
                    {batch, batch, Method("CHEQUE"), Today.toString(Qt::ISODate), QLatin1String(ATrace), QLatin1String(AAmount),
                     int(ALines.size())});
        for (const TRemitted &r : ALines) {
            const int id = ++NextRemittance;
            // The payor quotes the invoice number, not the ID, so it is found through the line's
            // invoice.
            const int invoice = Int(QStringLiteral("SELECT V.INVOICE_NO FROM INVOICE_LINE L JOIN INVOICE V ON V.ID = "
                                                   "L.INVOICE_ID WHERE L.TRANSACTIONFEE_ID = ?"),
                                    {r.Fee});
            // The fee code is fixed, which fits the two services remitted, S1 and S3. A line for a
            // service with another fee would need its own code here.
            Server.Exec(QStringLiteral("INSERT INTO REMITTANCE (ID, BATCH_ID, GROUP_ID, CODE, CLAIM_STATUS, AMOUNT, "
                                       "BILLED_AMOUNT, SERVICE_DATE, FEE_CODE, INVOICE_NUMBER, PAYOR_ID, SERVICETRANSACTION_ID, "
                                       "LAST_NAME, FIRST_NAME, LINE_NO, WRITE_OFF, CLIENT_RESPONSIBILITY) VALUES (?, ?, ?, ?, "
                                       "?, ?, ?, ?, '97110', ?, ?, ?, 'MATRIX', 'MIA', ?, ?, ?)"),
                        {id, batch, batch, QLatin1String(r.Status), QLatin1String(r.Status), QLatin1String(r.Paid),
                         QLatin1String(r.Billed), ServiceDay.toString(Qt::ISODate), invoice, Payor, r.Service, id,
                         QLatin1String(r.WrittenOff), QLatin1String(r.PatientPart)});
            // Counted up only when an adjustment is written, so numbering starts at 1 without
            // gaps. The first remittance gets the write-off as 1 and the patient's part as 2; the
            // denial has just the patient's part, as 1.
            int lineNo = 0;
            if (Currency::Parse(QLatin1String(r.WrittenOff)) != Currency())
                Server.Exec(QStringLiteral("INSERT INTO REMITTANCE_ADJUSTMENT (REMITTANCE_ID, PAYMENTMETHOD_ID, DESCRIPTION, "
                                           "AMOUNT, REASON_CODE, LINE_NO) VALUES (?, ?, 'CO 45', ?, '45', ?)"),
                            {id, Method("WO"), QLatin1String(r.WrittenOff), ++lineNo});
            // The patient's part carries method 0, where the write-off above has the write-off
            // method.
            if (Currency::Parse(QLatin1String(r.PatientPart)) != Currency())
                Server.Exec(QStringLiteral("INSERT INTO REMITTANCE_ADJUSTMENT (REMITTANCE_ID, PAYMENTMETHOD_ID, DESCRIPTION, "
                                           "AMOUNT, REASON_CODE, LINE_NO) VALUES (?, 0, 'PR 2', ?, '2', ?)"),
                            {id, QLatin1String(r.PatientPart), ++lineNo});
        }
        return batch;
    }

    // ---------------------------------------------------------------- the events

    struct TEvent
    {
        // Shown in each message about the event, including the cells that differ.
        const char *Name;
        // The rights its screen and action ask: (right, mask).
        QList<std::pair<int, int>> Rights;
        // Gets the fixture for lines, headers and remittances, and the event's own client for the
        // call. What is done through the second is done with the event's rights alone.
        std::function<void(MoneyEventsMatrix &, TKalmoraAppTransportClient &)> Make;
    };

    // The arguments shared by ReversePayment and ReversePayments; the first gets one line ID and
    // the second a comma-separated list. The method is that of the money going back, which need
    // not be the one it came by.
    static QVariantList Reversal(const QString &ALines, int AMethod, const QString &ACard = QString())
    {
        // A card's refund comes with its receipt.
        return {ALines, QDate::currentDate(), AMethod, QStringLiteral("Matrix reversal"),
                ACard.isEmpty() ? QVariant(QString()) : QVariant(4711), ACard, Office};
    }

    // The order is part of the test. Cash is paid, unapplied and then voided; the cheque is partly
    // applied, partly moved to the other incident, then reversed and refunded; the card is charged
    // and refunded. An event put elsewhere may find a line gone or with another amount.
    std::vector<TEvent> Events()
    {
        using namespace KalmoraRightBits;
        using namespace KalmoraScreens;
        const auto op = [](TKalmoraAppTransportClient &AUser, const char *AFunc, const QVariantList &AArgs) {
            return AUser.CallFunc(Op, QLatin1String(AFunc), AArgs);
        };
        return {
            {"payment", {{ClientServices, Access}, {20030, Access}},
             [op](MoneyEventsMatrix &t, TKalmoraAppTransportClient &u) {
                 // Pays her 20.00 line in full, so paid goes up and due goes down by 20.00 while
                 // unapplied stays. The header is kept for the unapply and the void.
                 t.Headers["cash"] = VarToInt(
                     op(u, "ApplyPayments", {Record(Incident, Mia, t.Method("CASH"), "20", {{t.C1, "20"}})}));
             }},
            {"partial apply", {{ClientServices, Access}, {20030, Access}},
             [op](MoneyEventsMatrix &t, TKalmoraAppTransportClient &u) {
                 // 15 of 50 goes to the 45.00 line, which leaves 30.00 due on it and 35.00 of the
                 // cheque unapplied. Paid moves by 15.00 but received by 50.00, which tells the
                 // two kinds of column apart.
                 t.Headers["cheque"] = VarToInt(
                     op(u, "ApplyPayments", {Record(Incident, Mia, t.Method("CHEQUE"), "50", {{t.C2, "15"}})}));
             }},
            {"unapply", {{ClientInvoices, Access}, {20015, Access}},
             [op](MoneyEventsMatrix &t, TKalmoraAppTransportClient &u) {
                 // Takes the 20.00 off her line but keeps it on the account: paid falls and
                 // unapplied and due rise by the same amount, so what she owes does not move.
                 op(u, "UnapplyPayments", {QString::number(t.LineOf(t.Headers["cash"], t.C1))});
             }},
            {"transfer of unapplied money", {{ClientInvoices, Access}, {20045, Access}},
             [op](MoneyEventsMatrix &t, TKalmoraAppTransportClient &u) {
                 // Moves 10 of the cheque's 35.00. Her figures as a whole stay the same; only
                 // those of the incident move.
                 op(u, "TransferPayment", {t.LineOf(t.Headers["cheque"], 0), OtherIncident, QStringLiteral("10"), Office});
             }},
            {"transfer of a balance", {{ClientInvoices, Access}, {20080, Access}},
             [op](MoneyEventsMatrix &t, TKalmoraAppTransportClient &u) {
                 // The line still has 30.00 due after the cheque's 15.00. Sums over both sides
                 // should stay as they were, so this event is what tests the columns kept by side.
                 op(u, "TransferBalance", {QString::number(t.C2), Payor, QDate::currentDate(), QStringLiteral("to the payor"),
                                           QStringLiteral("Y")});
             }},
            {"write-off", {{ClientServices, Access}, {20030, Access}},
             [op](MoneyEventsMatrix &t, TKalmoraAppTransportClient &u) {
                 // A write-off takes the same path as a payment, with the write-off method. It
                 // brings the 20.00 line, open again since the unapply, down to 15.00.
                 op(u, "ApplyPayments", {Record(Incident, Mia, t.Method("WO"), "5", {{t.C1, "5"}})});
             }},
            {"void", {{ClientPayments, Access}, {20014, Access}},
             [op](MoneyEventsMatrix &t, TKalmoraAppTransportClient &u) {
                 // The cash was unapplied before, so the void takes 20.00 of unapplied money away
                 // and no applied money.
                 op(u, "VoidPaymentHeader", {t.Headers["cash"], 0, -1, 0, 0, Office});
             }},
            {"reversal", {{ClientInvoices, Access}, {20040, Access}},
             [op](MoneyEventsMatrix &t, TKalmoraAppTransportClient &u) {
                 // Aims at the cheque's applied line, the 15.00 on C2, and leaves the cheque's
                 // unapplied money for the refund that follows.
                 op(u, "ReversePayment", Reversal(QString::number(t.LineOf(t.Headers["cheque"], t.C2)), t.Method("CHEQUE")));
             }},
            {"refund", {{ClientInvoices, Access}, {20040, Access}},
             [op](MoneyEventsMatrix &t, TKalmoraAppTransportClient &u) {
                 // Fee 0 asks for the cheque's unapplied line. The money came by cheque and goes
                 // back as cash, so a reader by payment method can't net it within one method.
                 op(u, "ReversePayment", Reversal(QString::number(t.LineOf(t.Headers["cheque"], 0)), t.Method("CASH")));
             }},
            {"card charge", {{ClientServices, Access}, {20030, Access}},
             [op](MoneyEventsMatrix &t, TKalmoraAppTransportClient &u) {
                 // The write-off left 15.00 on this line, so the card pays it off and 10.00 stays
                 // unapplied. A line paid to 0 is what drops out of the lists of unpaid lines.
                 t.Headers["card"] = VarToInt(op(u, "ApplyPayments",
                                                 {Record(Incident, Mia, t.Method("VISA"), "25", {{t.C1, "15"}},
                                                         QStringLiteral("APPROVED 25.00"))}));
             }},
            {"card refund", {{ClientInvoices, Access}, {20040, Access}},
             [op](MoneyEventsMatrix &t, TKalmoraAppTransportClient &u) {
                 // Both lines of the card payment go back in one call, 15.00 applied and 10.00
                 // unapplied, which makes the 25.00 of the card's answer.
                 op(u, "ReversePayments", Reversal(QStringLiteral("%1,%2")
                                                       .arg(t.LineOf(t.Headers["card"], t.C1))
                                                       .arg(t.LineOf(t.Headers["card"], 0)),
                                                   t.Method("VISA"), QStringLiteral("APPROVED -25.00")));
             }},
            {"interest", {{22700, Access}},
             [op](MoneyEventsMatrix &, TKalmoraAppTransportClient &u) {
                 // The call must report something charged. A 0 would mean that no invoice counted
                 // as overdue under the terms set in MasterData().
                 EXPECT_GT(VarToInt(op(u, "ApplyInterests", {QDate::currentDate(), QString()})), 0);
             }},
            {"remittance with adjustments", {{20300, Access}, {20030, Add}},
             [op](MoneyEventsMatrix &t, TKalmoraAppTransportClient &u) {
                 // 80.00 billed to the payor is settled as 50.00 paid, 10.00 written off and 20.00
                 // left to the patient. One posting thus moves payments, write-offs and balances
                 // between sides.
                 const int batch = t.SaveRemittance("MTRX1", "50.00", {{t.S1, t.P1, "1", "50.00", "80.00", "10.00", "20.00"}});
                 op(u, "EDI835_RemittanceByClient", {batch, QStringLiteral("MTRX1"), QStringLiteral("N"), 1});
             }},
            {"denial", {{20300, Access}, {20030, Add}},
             [op](MoneyEventsMatrix &t, TKalmoraAppTransportClient &u) {
                 // Nothing is paid or written off, and the whole 60.00 is put to the patient. The
                 // group's amount is 0, so received money must not move.
                 const int batch = t.SaveRemittance("MTRX2", "0", {{t.S3, t.P3, "4", "0", "60.00", "0", "60.00"}});
                 op(u, "EDI835_RemittanceByClient", {batch, QStringLiteral("MTRX2"), QStringLiteral("N"), 1});
             }},
        };
    }

    // ---------------------------------------------------------------- the ledger's figures

    Currency Sql(const QString &ASql, const QVariantList &ABinds = {})
    {
        // Ledger figures are read straight from the database and not through the functions under
        // test, so a reader is not compared with itself.
        return Money(Server.Scalar(ASql, ABinds));
    }
    // The ledger's figure for her (her incident when AScope says so), of the side asked.
    Currency Ledger(TFigure AFigure, TSide ASide, const TScope &AScope)
    {
        using namespace KalmoraPaymentLedger;
        // Applies to charge lines. With both sides asked nothing is added, so the sum takes in
        // each line.
        const QString side = ASide == TSide::Client ? QStringLiteral(" AND L.CLIENT_SIDE = 1")
                             : ASide == TSide::Payor ? QStringLiteral(" AND L.CLIENT_SIDE = 0")
                                                     : QString();
        const QString where = QStringLiteral(" WHERE L.CLIENT_ID = %1%2%3")
                                  .arg(Mia)
                                  .arg(AScope.Incident ? QStringLiteral(" AND L.INCIDENT_ID = %1").arg(Incident) : QString(), side);
        // Sums one column over her ledger lines in the scope and side chosen. The figures made
        // from lines go through this, so they share one condition.
        const auto lines = [&](const char *AColumn) {
            return Sql(QStringLiteral("SELECT %1 FROM (%2) L").arg(ExactSumSql(QStringLiteral("L.") + QLatin1String(AColumn)),
                                                                  LedgerLinesSql()) +
                       where);
        };
        // The money of her payments: the headers of her incident's account
        // (its own and hers tied to none) or all of hers, of the side asked.
        QString headers = AScope.Incident ? IncidentUnappliedCondition(QString::number(Incident))
                                          : QStringLiteral("H.CLIENT_ID = %1").arg(Mia);
        // A header without a party counts as the client's own. The test must match in both
        // branches, or such money would be on neither side or on both.
        if (ASide == TSide::Client)
            headers += QStringLiteral(" AND COALESCE(H.PARTY_ID, H.CLIENT_ID) = H.CLIENT_ID");
        else if (ASide == TSide::Payor)
            headers += QStringLiteral(" AND COALESCE(H.PARTY_ID, H.CLIENT_ID) <> H.CLIENT_ID");
        switch (AFigure) {
        case TFigure::Charged: return lines("CHARGED");
        case TFigure::Billed: return lines("BILLED");
        case TFigure::Unbilled: return lines("CHARGED") - lines("BILLED");
        case TFigure::Paid: return lines("PAID");
        case TFigure::WrittenOff: return lines("WRITTEN_OFF");
        case TFigure::Applied: return lines("PAID") + lines("WRITTEN_OFF");
        case TFigure::Due: return lines("DUE");
        // The expression brings its own source, so it needs just a SELECT before it. It takes the
        // headers' condition, not the lines', because unapplied money belongs to no charge line.
        case TFigure::Unapplied: return Sql(QStringLiteral("SELECT ") + UnappliedSql(headers));
        case TFigure::Owed: return lines("DUE") - Sql(QStringLiteral("SELECT ") + UnappliedSql(headers));
        // Lines with nothing billed are dropped, so a charge not yet on an invoice is in the due
        // figure but not in this one.
        case TFigure::InvoicedDue:
            return Sql(QStringLiteral("SELECT %1 FROM (%2) L").arg(ExactSumSql(QStringLiteral("L.DUE")), LedgerLinesSql()) +
                       where + QStringLiteral(" AND L.BILLED <> 0"));
        // Unapplied money is tied to no invoice, so the whole of it in this scope is taken off,
        // just as for the amount owed.
        case TFigure::InvoicedOwed:
            return Ledger(TFigure::InvoicedDue, ASide, AScope) - Sql(QStringLiteral("SELECT ") + UnappliedSql(headers));
        case TFigure::Credited: return Ledger(TFigure::Received, ASide, AScope) + lines("WRITTEN_OFF");
        case TFigure::Received:
            // Sums the live lines of her payments, applied or not, and leaves write-off headers
            // out. Credited adds the write-offs to this, so counting them here would count them
            // twice.
            return Sql(QStringLiteral("SELECT %1 FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID WHERE "
                                      "COALESCE(H.WRITE_OFF, 'N') <> 'Y' AND %2 AND %3")
                           .arg(ExactSumSql(QStringLiteral("P.AMOUNT")), LiveLineCondition(), headers));
        }
        // Each figure has its case above. One added to the enum without a case would end here and
        // read as a default amount.
        return {};
    }

    // ---------------------------------------------------------------- the readers


    // A parameter valued for her scope: her client, incident, provider,
    // office and clinic, the period from her services to today, every other
    // filter open, flags on but those that ask for what the ledger leaves out.
    QVariant ValueOf(const TMoneyFunction &AFunction, const QString &AName)
    {
        // Names are matched in upper case, as the account views' sets are written in mixed case.
        // The rules below run from particular to general and the first match wins, so moving one
        // can change what another name gets.
        const QString n = AName.toUpper();
        // Names whose value the general rules would get wrong. LOCATIONTYPE, for one, would get 1
        // from the rule for names ending in TYPE, and PAYMENTMETHODSTYLEID would get -1 as an ID.
        const QHash<QString, QVariant> fixed{
            {"CLIENTID", Mia},        {"INCIDENTID", Incident},    {"PROVIDERID", Provider},  {"LOCATIONID", Office},
            {"DIVISIONID", Division}, {"SECURITYUSERID", 1},
            {"SHOWUSERANDSTAMP", "N"}, {"PAYORRANGE", 3},          {"PAYMENTMETHODSTYLEID", 3}, {"PAYMENTDESC", "%"},
            {"ACTIVED", "X"},         {"OPTIONS", 0},              {"STATEMENTTYPE", 1},      {"LOCATIONTYPE", "B"},
            {"BATCHID", 1},           {"QUEUEID", -1}};
        if (fixed.contains(n))
            return fixed.value(n);
        // A report for every payor and whoever entered the money; a view is
        // the payor's account, asked by the administrator.
        const bool report = AFunction.Service == QLatin1String("SERVICE_REPORT");
        // For a report -1 leaves the payor open, since naming one would drop her own lines from a
        // figure compared over both sides.
        if (n == QLatin1String("PAYORID"))
            return report ? -1 : Payor;
        if (n == QLatin1String("USERID"))
            return report ? -1 : 1;
        if (n.endsWith(QLatin1String("TYPE")))
            return 1;
        // Not just a value: this makes a queue holding her alone and passes its number. It has to
        // stand before the rule for IDs, which would answer -1.
        if (n == QLatin1String("CLIENTQUEUEID"))
            return Call(Op, "BeginQueue", {QString::number(Mia)});
        if (n == QLatin1String("ACTIONID")) {
            // Uses the first action that the function's access names, so the administrator's call
            // asks for one the function knows; -1 if it names none.
            const std::vector<int> actions = Server.FunctionAccess(AFunction.Service, AFunction.Func).Actions();
            return actions.empty() ? QVariant(-1) : QVariant(actions.front());
        }
        // An ID not named above is a filter left open.
        if (n.endsWith(QLatin1String("ID")))
            return -1;
        if (n.endsWith(QLatin1String("CODE")))
            return QString();
        // Services from her first day on; no history rows beside the
        // figures, and not only the clients never invoiced.
        if (n.startsWith(QLatin1String("PRIORTO")))
            return ServiceDay;
        // Stands before the rule for flags, which would turn a name beginning with SHOW or INCLUDE
        // on. The next rule on deleted, void and reversal flags does so for the same reason.
        if (n.contains(QLatin1String("HISTORY")) || n.contains(QLatin1String("DONOTINVOICE")))
            return QStringLiteral("N");
        // No appointments asked of her: she has none.
        if (n.startsWith(QLatin1String("SCHEDULE")))
            return QVariant();
        // These would narrow a report or bring in rows the ledger leaves out. A name such as
        // IncludeVoided gets N here, before its INCLUDE could give it Y.
        if (n.contains(QLatin1String("DELETED")) || n.contains(QLatin1String("VOID")) || n.contains(QLatin1String("REVERSAL")) ||
            n.contains(QLatin1String("ONLY")))
            return QStringLiteral("N");
        // Which of a report's date bounds apply is a set of bits, not a
        // date: none, so that her incident, begun before her first service,
        // counts whatever today's date.
        if (n == QLatin1String("DATEFIELDS"))
            return 0;
        // Ranges of days are numbers, so they are settled before the rule for dates, which also
        // looks at FROM and TO. The lower bound is 0 and the upper 9999, wide enough for the age
        // of her lines.
        if (n.contains(QLatin1String("DAYS")))
            return n.endsWith(QLatin1String("TO")) ? 9999 : 0;
        if (n.startsWith(QLatin1String("NO")) || n == QLatin1String("CROSSINCIDENT"))
            return QStringLiteral("N");
        // StartDate gets the service day and EndDate today, so the period covers both the charges
        // and the money of the events. Coming before the flags, this keeps a date whose name
        // begins with IS from getting Y.
        if (n.contains(QLatin1String("DATE")) || n.endsWith(QLatin1String("FROM")) || n.endsWith(QLatin1String("TO")))
            return n.startsWith(QLatin1String("START")) || n.endsWith(QLatin1String("FROM")) || n.startsWith(QLatin1String("SINCE"))
                       ? ServiceDay
                       : Today;
        for (const char *flag : {"INCLUDE", "SHOW", "USE", "IS"})
            if (n.startsWith(QLatin1String(flag)))
                return QStringLiteral("Y");
        // For a name no rule knows. A new parameter that lands here and needs another value will
        // show as a refusal or as cells that differ.
        return 1;
    }

    // The reader's rows: a report with the parameters it declares, a view
    // (which declares none) with the first set of the account views' it takes.
    TReading Read(const TMoneyFunction &AFunction, const TReader &AReader)
    {
        // Starts as not answered, with the whole client as its scope.
        TReading reading;
        if (AReader.Batches)
            return ReadPages(AFunction, AReader);
        if (AReader.CallOfIncident) {
            // The one figure counts as one row, so the comparison does not pass the reader over as
            // empty. The scope is left at the client; the reader's entry says what it is compared
            // with.
            reading.Answered = reading.Rows = 1;
            reading.Sums[QLatin1String(AReader.Columns.front().Name)] =
                VarToCurrency(Client->CallFunc(AFunction.Service, AFunction.Func, {Incident}));
            return reading;
        }
        // A function with no declaration known yet is opened once without parameters. Its answer
        // and any refusal are thrown away; what matters is that the declaration is asked for
        // afterwards.
        if (!Server.DeclaresParameters(AFunction.Service, AFunction.Func))
            try {
                std::unique_ptr<TDataSet>(Client->OpenQuery(AFunction.Service, AFunction.Func, {}, {}));
            } catch (const std::exception &) {
            }
        const QStringList declared = Server.DeclaredParameters(AFunction.Service, AFunction.Func);
        // A declared list is the only one tried. Otherwise the sets go from wider to narrower, and
        // for functions with PAYOR in their name they start from the payor.
        const QList<QStringList> tries =
            !declared.isEmpty() ? QList<QStringList>{declared}
            : AFunction.Func.contains(QLatin1String("PAYOR"))
                ? QList<QStringList>{{"PayorID", "IncidentID", "Actived", "UserID"},
                                     {"PayorID", "Actived", "LocationID", "UserID"},
                                     {"PayorID", "StartDate", "EndDate"}}
                                : QList<QStringList>{{"ClientID", "IncidentID", "Actived", "UserID", "Options"},
                                                     {"IncidentID", "Actived", "UserID"},
                                                     {"IncidentID", "Options", "UserID"},
                                                     {"ClientID", "IncidentID"},
                                                     {"IncidentID"},
                                                     {"ClientID"}};
        // Stops at the first set that answers. The order therefore also decides the scope, since a
        // set with IncidentID has the reader compared with her incident.
        for (const QStringList &names : tries) {
            QVariantList values;
            for (const QString &name : names)
                values << ValueOf(AFunction, name);
            std::unique_ptr<TDataSet> ds;
            try {
                ds.reset(Client->OpenQuery(AFunction.Service, AFunction.Func, names, values));
            } catch (const std::exception &e) {
                // A refusal is expected while looking for the right set, so it is kept for the
                // message and the next set is tried.
                reading.Refusal = QString::fromUtf8(e.what());
                continue;
            }
            if (!ds || !ds->Active())
                continue;
            reading.Answered = true;
            // Declared names and those written above differ in case, so the comparison ignores it.
            reading.Scope.Incident = names.contains(QStringLiteral("IncidentID"), Qt::CaseInsensitive);
            // Set before the rows are read, so an answer without rows compares as 0 and not as
            // missing.
            for (const QString &column : AFunction.Columns)
                reading.Sums[column] = Currency();
            AddRows(reading, *ds, AFunction, AReader);
            break;
        }
        return reading;
    }

    // Each money column of the rows that count added to the reading.
    static void AddRows(TReading &AReading, TDataSet &ARows, const TMoneyFunction &AFunction, const TReader &AReader)
    {
        for (ARows.First(); !ARows.Eof(); ARows.Next()) {
            // Rows that fail the test are not counted either, so a view that shows detail rows but
            // no totals row has a row count of 0.
            if (AReader.RowField && ARows.FieldByName(QLatin1String(AReader.RowField))->AsInteger() != AReader.RowValue)
                continue;
            ++AReading.Rows;
            for (const QString &column : AFunction.Columns) {
                const auto c = std::find_if(AReader.Columns.begin(), AReader.Columns.end(),
                                            [&](const TColumn &AColumn) { return column == QLatin1String(AColumn.Name); });
                // The row count is already raised, so the first counted row is 1 and is read. A
                // statement of three rows each showing 35.00 gives 35.00 and not 105.00.
                if (c != AReader.Columns.end() && c->Repeated && AReading.Rows > 1)
                    continue;
                // A column the registry names but this answer lacks stays at 0.
                if (const TField *field = ARows.Fields().FindField(column))
                    AReading.Sums[column] += VarToCurrency(field->AsVariant());
            }
        }
    }

    // A report read in pages: its batches counted first, then each page.
    TReading ReadPages(const TMoneyFunction &AFunction, const TReader &AReader)
    {
        TReading reading;
        // Stands in for the counting function so that ValueOf() can tell its service and name. It
        // needs no columns, as its rows are not summed.
        const TMoneyFunction batches{AFunction.Service, QLatin1String(AReader.Batches), {}};
        if (!Server.DeclaresParameters(batches.Service, batches.Func))
            try {
                std::unique_ptr<TDataSet>(Client->OpenQuery(batches.Service, batches.Func, {}, {}));
            } catch (const std::exception &) {
            }
        try {
            QStringList names = Server.DeclaredParameters(batches.Service, batches.Func);
            QVariantList values;
            for (const QString &name : names)
                values << (name == QLatin1String("QUEUEID") ? QVariant(83950) : ValueOf(batches, name));
            const std::unique_ptr<TDataSet> counted(Client->OpenQuery(batches.Service, batches.Func, names, values));
            const int total = counted->FieldByName(QStringLiteral("TOTAL_BATCHES"))->AsInteger();
            reading.Answered = true;
            // The scope comes from the counting call, because the pages are asked only by queue
            // and batch.
            reading.Scope.Incident = names.contains(QStringLiteral("INCIDENTID"));
            for (const QString &column : AFunction.Columns)
                reading.Sums[column] = Currency();
            // Batches are numbered from 1. A total of 0 reads no page and leaves an answered
            // reading with its sums at 0.
            for (int batch = 1; batch <= total; ++batch) {
                const std::unique_ptr<TDataSet> page(
                    Client->OpenQuery(AFunction.Service, AFunction.Func, {"QueueID", "BatchID", "TotalBatches"}, {83950, batch, total}));
                // Adds to the same reading each time, so the sums and the row count run on over
                // the pages.
                AddRows(reading, *page, AFunction, AReader);
            }
        } catch (const std::exception &e) {
            // Withdraws the answer given above: sums of some pages but not all would otherwise be
            // compared as if whole.
            reading.Answered = false;
            reading.Refusal = QString::fromUtf8(e.what());
        }
        return reading;
    }

    // Every reader's sums and every figure of the ledger they are set beside.
    struct TSnapshot
    {
        QMap<QString, TReading> Readings;
        // Keyed by figure, side and whether it is the incident's. Columns that ask for the same
        // figure share one entry.
        std::map<std::tuple<int, int, bool>, Currency> Ledger;
    };
    // Takes readings and ledger figures with no event in between, so both describe the same state
    // of the account.
    TSnapshot Snapshot(const QList<std::pair<TMoneyFunction, const TReader *>> &AReaders)
    {
        TSnapshot s;
        for (const auto &[function, reader] : AReaders) {
            TReading reading = Read(function, *reader);
            // The table may widen or narrow the scope the parameters suggest, and ByClient has the
            // last word. GETINCIDENTCLIENTOVERPAYMENT is called with the incident but compared
            // with all of her unapplied money.
            reading.Scope.Incident = (reading.Scope.Incident || reader->ByIncident) && !reader->ByClient;
            s.Readings.insert(function.Key(), reading);
            // A figure already there is kept, which is the same amount as nothing changes the
            // account in between.
            for (const TColumn &c : reader->Columns)
                s.Ledger.emplace(std::tuple{int(c.Figure), int(c.Side), reading.Scope.Incident},
                                 Ledger(c.Figure, c.Side, reading.Scope));
        }
        return s;
    }
};

// Checks the table against the registry both ways, then takes a snapshot and goes through the
// events, comparing the change from one snapshot to the next. Differences are gathered and
// reported once at the end, so a single run shows them for all events.
TEST_F(MoneyEventsMatrix, EveryReaderOfMoneyMovesWithTheLedgerAtEveryEvent)
{
    // The registry's money functions, each entered in the readers' table.
    QList<std::pair<TMoneyFunction, const TReader *>> readers;
    QStringList unentered;
    QSet<QString> registered;
    for (const TMoneyFunction &f : MoneyFunctions(Server)) {
        registered << f.Key();
        // Keys must match exactly. The address of the entry found is kept further down, which is
        // sound because the table is a static list that does not change.
        const auto entry = std::find_if(Readers().begin(), Readers().end(),
                                        [&](const TReader &r) { return f.Key() == QLatin1String(r.Key); });
        if (entry == Readers().end()) {
            unentered << f.Key() + QStringLiteral(" (") + f.Columns.join(QStringLiteral(", ")) + u')';
            continue;
        }
        QStringList missing;
        // A reason in Other excuses whichever columns are not listed, so a new column on such a
        // reader passes here unnoticed. Without a reason it is reported.
        for (const QString &column : f.Columns)
            if (!entry->Other && std::none_of(entry->Columns.begin(), entry->Columns.end(),
                                              [&](const TColumn &c) { return column == QLatin1String(c.Name); }))
                missing << column;
        if (!missing.isEmpty())
            unentered << f.Key() + QStringLiteral(": ") + missing.join(QStringLiteral(", ")) + QStringLiteral(" unnamed");
        // Readers entered with a reason alone are left out of the run here and are printed at the
        // end.
        if (!entry->Columns.empty())
            readers.append({f, &*entry});
    }
    // Not fatal: the readers that are entered still go through the events.
    EXPECT_TRUE(unentered.isEmpty()) << "money readers not entered in Readers():\n" << unentered.join(u'\n').toStdString();
    // The other direction: an entry whose function was renamed or removed would otherwise stay in
    // the table and seem to be covered.
    for (const TReader &r : Readers())
        EXPECT_TRUE(registered.contains(QLatin1String(r.Key))) << r.Key << " is entered but no money function of the registry";

    TSnapshot before = Snapshot(readers);
    for (const auto &[key, reading] : before.Readings.asKeyValueRange())
        EXPECT_TRUE(reading.Answered) << qPrintable(key) << " answers nothing: " << qPrintable(reading.Refusal);

    int cells = 0;
    QStringList differ;
    QSet<QString> showedHer;
    const std::vector<TEvent> events = Events();
    for (const TEvent &event : events) {
        // The entry's place in the list makes the user name unique, matrix0 to matrix13. It works
        // because the loop takes the events by reference out of one vector.
        std::unique_ptr<TKalmoraAppTransportClient> user =
            UserHolding(QStringLiteral("matrix%1").arg(&event - events.data()), event.Rights);
        ASSERT_TRUE(user) << event.Name;
        try {
            event.Make(*this, *user);
        } catch (const std::exception &e) {
            // A refused event does not end the run, and the earlier snapshot is kept. If the event
            // did change something before it failed, that change is counted with the next event.
            ADD_FAILURE() << event.Name << " refused: " << e.what();
            continue;
        }
        const TSnapshot after = Snapshot(readers);
        // An event that left the ledger as it was would agree everywhere.
        EXPECT_NE(after.Ledger, before.Ledger) << event.Name << " changed none of the ledger's figures";
        for (const auto &[function, reader] : readers) {
            const TReading &was = before.Readings[function.Key()], &is = after.Readings[function.Key()];
            if (!was.Answered || !is.Answered)
                continue;
            // One showing after any event is enough, since a list may rightly be empty at some of
            // them.
            if (is.Rows > 0)
                showedHer << function.Key();
            // Passed over only when empty both times. If rows came or went, the empty side counts
            // as 0, so a line leaving a list is compared as a fall by its amount.
            if (is.Rows == 0 && was.Rows == 0)
                continue;
            for (const TColumn &c : reader->Columns) {
                // The scope of the later reading picks the figure in both snapshots. It must have
                // been the same in the earlier one, or at() would throw for a key that is not
                // there.
                const auto figure = std::tuple{int(c.Figure), int(c.Side), is.Scope.Incident};
                // The demo's other rows cancel out in the subtraction. For the 20.00 cash payment
                // a paid column must give 20.00 and a due column -20.00.
                const Currency moved = is.Sums.value(QLatin1String(c.Name)) - was.Sums.value(QLatin1String(c.Name));
                const Currency ledger = after.Ledger.at(figure) - before.Ledger.at(figure);
                ++cells;
                // Compared exactly, without a tolerance, so a rounding difference of a cent is
                // reported too.
                if (moved != ledger)
                    differ << QStringLiteral("%1: %2 %3 moved %4, the ledger's %5 %6")
                                  .arg(QLatin1String(event.Name), function.Key(), QLatin1String(c.Name), moved.ToString(),
                                       FigureName(c.Figure), ledger.ToString());
            }
        }
        // Each event is measured from the state the last one left, so an error in one event does
        // not show again in those after it.
        before = after;
    }
    // A reader asked for her that shows none of her rows compares nothing:
    // it is entered with the reason instead.
    for (const auto &[function, reader] : readers)
        EXPECT_TRUE(showedHer.contains(function.Key())) << qPrintable(function.Key()) << " showed none of her rows";
    std::cout << "[ matrix   ] " << events.size() << " events x " << readers.size() << " readers, " << cells
              << " cells compared\n";
    // What the matrix leaves out, by its reason: the money functions whose
    // columns are none of the ledger's figures.
    QMap<QString, QStringList> leftOut;
    // Grouped by the text of the reason, so entries that share one are printed as one group.
    // Readers with columns are not listed here, even where some of their columns are excused.
    for (const TReader &r : Readers())
        if (r.Columns.empty() && registered.contains(QLatin1String(r.Key)))
            leftOut[QLatin1String(r.Other ? r.Other : "no reason")] << QLatin1String(r.Key).mid(QLatin1String(r.Key).indexOf(u'.') + 1);
    qsizetype outs = 0;
    for (const QStringList &keys : leftOut)
        outs += keys.size();
    std::cout << "  left out: " << outs << " of the registry's " << registered.size() << " money functions\n";
    for (const auto &[reason, keys] : leftOut.asKeyValueRange())
        std::cout << "  " << keys.size() << " (" << reason.toStdString() << "): " << keys.join(QStringLiteral(", ")).toStdString()
                  << "\n";
    // The message names event, reader and column with both movements, which is enough to find the
    // cell without running the events by hand.
    EXPECT_TRUE(differ.isEmpty()) << differ.size() << " cells differ from the ledger:\n" << differ.join(u'\n').toStdString();
}

using enum TFigure;
using enum TSide;

// Why a reader's columns are none of the ledger's figures.
const char *const SetUp = "set-up: rates, prices, limits and layout, no money of an account";
const char *const Documents = "a clinical or claim document's own estimates, units and scores";
const char *const Forms = "an invoice or claim form of one invoice run: what it bills is its invoice's, which the "
                          "invoice journal and the account views show";
const char *const Remittances = "a remittance as the payer sent it, beside its posting: the posting is the ledger's";
const char *const Measures = "hours, units, percentages and scores: no money";
const char *const Rows = "one stored row or a screen's working values (a charge, a rate, a payment being entered), "
                         "no figure of an account";
const char *const Picked = "one service, invoice or payment picked by its ID: the rows the account views total";
// Explains two things in the entries that use it: CHARGED is not compared, and PAID is set beside
// Credited, which includes the write-offs, and not beside Paid.
const char *const ByInvoice = "by invoice: CHARGED is what the invoices charged when made; ADJ stays on the lines, "
                              "the total's PAID holds the write-offs";
const char *const Taxes = "tax, predictive amounts, units and moved balances: no figure of the ledger's";
const char *const PayorEntries = "the payor's entries of the period: what each holds; charged and owed are the account "
                                 "views'";
// The invoice summary still has its PAID_AMOUNT compared; the reason covers its other money
// columns.
const char *const Invoiced = "the invoices as made: what each billed on its day, left as it was by a balance moved later";
// Summing such a column counts the money once for each line. S1 has two lines, so 20.00 paid on it
// would add up to 40.00, and only the charge is compared.
const char *const PerService = "paid and adjusted to date per service, repeated on each of its lines";
const char *const Owing = "lists those who owe: a balance crossing 0 leaves or joins it";
// A 20.00 line with 5.00 written off and 15.00 then paid leaves the list. Its balance falls by
// 15.00, as the ledger's due does, but a charge column would fall by 20.00 while the ledger's
// charge stays. So only the balances are compared.
const char *const Worklist = "lists the lines still owed: a line paid off leaves it with its charge and its money";
// The statements' total of unapplied money is compared all the same, as a Repeated column.
const char *const Statement = "a statement's lines and aged amounts as of its day";
const char *const Batch = "the services of one batch of entries as posted";
// The total is compared over both sides, where a balance moving between parties cancels out. The
// split by payor is what this excuses.
const char *const PayorTrend = "the months of the payors' revenue: a service's charge under the payor first billed, "
                               "however its balance moved since";
const char *const Appointment = "one appointment's services, asked by its ID";
const char *const PickedLines = "prints the service lines picked on the account screen (IDs)";
const char *const QueuePage = "a page of the aging summary's queue, which the summary fills";
const char *const FallOff = "lists the clients who stopped coming: she has no appointments";
// As with the worklist, the balance is the one column that moves with the ledger when a line drops
// out.
const char *const Unpaid = "lists the services still owed: one paid off leaves it with its charge and its money";
const char *const OpenedIncident = "an incident's services and lines opened under the payor's account: the payor's "
                                   "account by service totals them";
// The reason for most readers that are only partly compared: buckets and repeated totals would
// count the same money twice, and the others are not account figures at all.
const char *const Beside = "beside the figures compared: aged buckets (their sum is the total compared), units, "
                           "hours, RVUs, averages, percentages, a provider's pay, amounts with tax and totals "
                           "repeated on each row";
const char *const Months = "a column per month of the year: the months' revenue is the revenue report's";

// Entries are filled by position in the order of TReader: key, columns, reason, row field and
// value, batch counter, then the three flags. Unapplied, Client and Payor are here the
// enumerators, not the fixture's members of the same names.
const std::vector<TReader> &Readers()
{
    // Built once at the first call and kept to the end of the program, as the test holds pointers
    // into it.
    static const std::vector<TReader> readers{
        {"SERVICE_CONTACT.CLIENT_DETAIL", {}, SetUp},
        {"SERVICE_CONTACT.COMPENSATION", {}, SetUp},
        {"SERVICE_CONTACT.INCIDENT", {}, SetUp},
        {"SERVICE_CONTACT.INCIDENTTREATMENTPLANS", {}, SetUp},
        {"SERVICE_CONTACT.INCIDENT_BILLINGRULE", {}, SetUp},
        {"SERVICE_CONTACT.INCIDENT_DETAIL", {}, SetUp},
        {"SERVICE_CONTACT.INCIDENT_PARTY", {}, SetUp},
        {"SERVICE_CONTACT.LOCATION_DETAIL", {}, SetUp},
        {"SERVICE_CONTACT.LOCATION_TAX", {}, SetUp},
        {"SERVICE_CONTACT.PAYOR_DETAIL", {}, SetUp},
        {"SERVICE_DOCUMENTATION.DOCUMENT_FEEDETAIL", {}, Documents},
        {"SERVICE_DOCUMENTATION.INCIDENTGOALS_CREATENEW", {}, Documents},
        {"SERVICE_DOCUMENTATION.INCIDENT_GOALS", {}, Documents},
        {"SERVICE_DOCUMENTATION.INCIDENT_TESTS", {}, Documents},
        {"SERVICE_DOCUMENTATION.OCF18", {}, Documents},
        {"SERVICE_DOCUMENTATION.OCF18HEADER", {}, Documents},
        {"SERVICE_DOCUMENTATION.OCF18SESSIONS", {}, Documents},
        {"SERVICE_DOCUMENTATION.OCF18_GOODSERVICES", {}, Documents},
        {"SERVICE_DOCUMENTATION.OCF23", {}, Documents},
        {"SERVICE_DOCUMENTATION.OCF23HEADER", {}, Documents},
        {"SERVICE_DOCUMENTATION.OCF23OTHERSERVICES", {}, Documents},
        {"SERVICE_DOCUMENTATION.OCF23PAFSERVICES", {}, Documents},
        {"SERVICE_DOCUMENTATION.OCF23_OTHER_GOODS", {}, Documents},
        {"SERVICE_DOCUMENTATION.OCF23_PREAPPROVAL_GOODS", {}, Documents},
        {"SERVICE_DOCUMENTATION.OCFPROVIDER", {}, Documents},
        {"SERVICE_DOCUMENTATION.OCF_FEE", {}, Documents},
        {"SERVICE_DOCUMENTATION.PROGRESSNOTE_FEEDETAIL", {}, Documents},
        {"SERVICE_DOCUMENTATION.PROGRESS_NOTE", {}, Documents},
        {"SERVICE_DOCUMENTATION.TELUS_FEE", {}, Documents},
        {"SERVICE_DOCUMENTATION.TELUS_REQUEST", {}, Documents},
        {"SERVICE_DOCUMENTATION.TELUS_SERVICES", {}, Documents},
        {"SERVICE_HOUSEKEEPING.FEE_DETAIL", {}, SetUp},
        {"SERVICE_HOUSEKEEPING.PACKATE_ITEMS", {}, SetUp},
        {"SERVICE_HOUSEKEEPING.PAYOR_RATE", {}, SetUp},
        {"SERVICE_HOUSEKEEPING.TAX", {}, SetUp},
        {"SERVICE_INVOICE.AISICOVER", {}, Forms},
        {"SERVICE_INVOICE.AISIPAFTREATMENT", {}, Forms},
        {"SERVICE_INVOICE.AISIPROVIDER", {}, Forms},
        {"SERVICE_INVOICE.AISISERVICE", {}, Forms},
        {"SERVICE_INVOICE.AISISERVICEGOOD", {}, Forms},
        {"SERVICE_INVOICE.AISISERVICEPAFWARD", {}, Forms},
        {"SERVICE_INVOICE.AISISUMMARY", {}, Forms},
        {"SERVICE_INVOICE.EDI837P", {}, Forms},
        {"SERVICE_INVOICE.GENERICCONDENSEDINVOICES", {}, Forms},
        {"SERVICE_INVOICE.GENERICINVOICEMULTIPLECLIENTS", {}, Forms},
        {"SERVICE_INVOICE.GENERICINVOICEMULTIPLECLIENTSFLATRATE", {}, Forms},
        {"SERVICE_INVOICE.GENERICINVOICERECEIPT", {}, Forms},
        {"SERVICE_INVOICE.HCAIINVOICE", {}, Forms},
        {"SERVICE_INVOICE.HCAISUMMARY", {}, Forms},
        {"SERVICE_INVOICE.HCFABASE", {}, Forms},
        {"SERVICE_INVOICE.HCFAEBILL", {}, Forms},
        {"SERVICE_INVOICE.HCFAEBILL2", {}, Forms},
        {"SERVICE_INVOICE.HCFAREDFORM", {}, Forms},
        {"SERVICE_INVOICE.HCFAREDFORM2", {}, Forms},
        {"SERVICE_INVOICE.I837P4010", {}, Forms},
        {"SERVICE_INVOICE.I837P5010", {}, Forms},
        {"SERVICE_INVOICE.LISTONLYINVOICE", {}, Forms},
        {"SERVICE_INVOICE.MSPINVOICE", {}, Forms},
        {"SERVICE_INVOICE.MSP_C02_N01", {}, Forms},
        {"SERVICE_INVOICE.OHIPINVOICE", {}, Forms},
        {"SERVICE_INVOICE.TELUSREQUESTDETAIL", {}, Forms},
        {"SERVICE_INVOICE.TELUSREQUESTHEADER", {}, Forms},
        {"SERVICE_INVOICE.TELUSRESPONSE", {}, Forms},
        {"SERVICE_INVOICE.TELUSRESPONSEHEADER", {}, Forms},
        {"SERVICE_INVOICE.TELUSSUBMISSION", {}, Forms},
        {"SERVICE_INVOICE.WCBABINVOICE", {}, Forms},
        {"SERVICE_INVOICE.WCBSKINVOICE", {}, Forms},
        {"SERVICE_INVOICE.WSIBINVOICE", {}, Forms},
        {"SERVICE_LOOKUP.FEECODES", {}, SetUp},
        {"SERVICE_LOOKUP.FEES", {}, SetUp},
        {"SERVICE_LOOKUP.FEESBYPROVIDER", {}, SetUp},
        {"SERVICE_LOOKUP.FEESBYREV", {}, SetUp},
        {"SERVICE_LOOKUP.FEESBYTYPE", {}, SetUp},
        {"SERVICE_LOOKUP.FEESONLY", {}, SetUp},
        {"SERVICE_LOOKUP.GENERICRECEIPTSETTINGS", {}, SetUp},
        {"SERVICE_LOOKUP.GLOBALSETTINGS", {}, SetUp},
        {"SERVICE_LOOKUP.HCFASETTINGS", {}, SetUp},
        {"SERVICE_LOOKUP.INVOICE837IPSETTINGS", {}, SetUp},
        {"SERVICE_LOOKUP.INVOICESTYLESETTINGS", {}, SetUp},
        {"SERVICE_LOOKUP.INVOICE_FORMAT", {}, SetUp},
        {"SERVICE_LOOKUP.LASTTRANSACTION", {}, SetUp},
        {"SERVICE_LOOKUP.PRODUCTS", {}, SetUp},
        {"SERVICE_LOOKUP.PROVIDER_XCODE", {}, SetUp},
        {"SERVICE_LOOKUP.TAX_DETAIL", {}, SetUp},
        {"SERVICE_LOOKUP.USER_INVOICESETTING", {}, SetUp},
        {"SERVICE_OPERATION.ADMINFEE_CHARGE_VELMARA", {}, Rows},
        {"SERVICE_OPERATION.APPOINTMENT_CHARGE", {}, Rows},
        {"SERVICE_OPERATION.BILLING_RULES", {}, Rows},
        {"SERVICE_OPERATION.BILLING_RULES_TIMESHEET", {}, Measures},
        {"SERVICE_OPERATION.CC_TRANSACTION", {}, Rows},
        {"SERVICE_OPERATION.CURRENT_TRANSACTIONS", {}, Rows},
        {"SERVICE_OPERATION.DOCUMENT_CHARGE", {}, Rows},
        {"SERVICE_OPERATION.EDI835REMITTANCEREPORT", {}, Remittances},
        {"SERVICE_OPERATION.GENERICRECEIPT", {}, Rows},
        {"SERVICE_OPERATION.GETINCIDENTCLIENTOVERPAYMENT", {{"OVERPAYMENT_AMOUNT", Unapplied, Client}}, nullptr, nullptr, 0, nullptr, false, true, true},
        {"SERVICE_OPERATION.GETTRANSACTIONDETAILS", {}, Picked},
        {"SERVICE_OPERATION.INCIDENTINVOICES", {{"BILLED", Billed}, {"PAID", Credited}, {"DUE", InvoicedOwed}}, ByInvoice, "TRANSACTION_TYPE", 10, nullptr, true},
        {"SERVICE_OPERATION.INCIDENTTRANSACTIONS", {{"CHARGED", Charged}, {"BILLED", Billed}, {"PAID", Received}, {"ADJ", WrittenOff}, {"DUE", Owed}}, Taxes, "TRANSACTION_TYPE", 10, nullptr, true},
        {"SERVICE_OPERATION.INCIDENT_ACCOUNTSUMMARY", {{"TOTAL_CHARGED", Charged}, {"TOTAL_BILLED", Billed}, {"TOTAL_UNBILLED", Unbilled}, {"TOTAL_PAID", Paid}, {"TOTAL_ADJUSTMENTS", WrittenOff}, {"TOTAL_OVERPAYMENTS", Unapplied}, {"BALANCE", Owed}}, Beside},
        {"SERVICE_OPERATION.INCIDENT_CHARGESUMMARY", {}, Rows},
        {"SERVICE_OPERATION.INCIDENT_PAYMENTS", {{"CHARGED", Charged}, {"BILLED", Billed}, {"PAID", Credited}, {"DUE", Owed}}, Taxes, "TRANSACTION_TYPE", 10, nullptr, true},
        {"SERVICE_OPERATION.INCIDENT_RATE", {}, Rows},
        {"SERVICE_OPERATION.INCIDENT_TAXES", {}, Rows},
        {"SERVICE_OPERATION.INVOICE_DETAIL", {}, Picked},
        {"SERVICE_OPERATION.MSPREMITTANCEREPORT", {}, Remittances},
        {"SERVICE_OPERATION.OHIPREJECTION", {}, Remittances},
        {"SERVICE_OPERATION.OHIPREMITTANCEREPORT", {}, Remittances},
        {"SERVICE_OPERATION.PAYMENT", {}, Rows},
        {"SERVICE_OPERATION.PAYMENTAMOUNT", {}, Rows},
        {"SERVICE_OPERATION.PAYMENTRECEIPT", {}, Rows},
        {"SERVICE_OPERATION.PAYMENT_DETAILS", {}, Picked},
        {"SERVICE_OPERATION.PAYORINVOICES", {{"BILLED", Billed, Payor}, {"PAID", Credited, Payor}, {"DUE", InvoicedOwed, Payor}}, ByInvoice, "TRANSACTION_TYPE", 10},
        {"SERVICE_OPERATION.PAYORTRANSACTIONS", {{"CHARGED", Charged, Payor}, {"BILLED", Billed, Payor}, {"PAID", Paid, Payor}, {"ADJ", WrittenOff, Payor}, {"DUE", Due, Payor}}, Beside, "TRANSACTION_TYPE", 10},
        {"SERVICE_OPERATION.PAYOR_INCIDENTTRANSACTIONS", {}, OpenedIncident},
        {"SERVICE_OPERATION.PAYOR_PAYMENTS", {{"PAID", Credited, Payor}}, PayorEntries, "TRANSACTION_TYPE", 10},
        {"SERVICE_OPERATION.PENDING_PAYMENT", {}, Rows},
        {"SERVICE_OPERATION.PROGRESSNOTE_CHARGE", {}, Measures},
        {"SERVICE_OPERATION.RECURRINGCHARGE", {}, Rows},
        {"SERVICE_OPERATION.RECURRINGCHARGES", {}, Rows},
        {"SERVICE_OPERATION.REFUND_PARAMETERS", {}, Rows},
        {"SERVICE_OPERATION.REMITTANCE", {}, Remittances},
        {"SERVICE_OPERATION.REMITTANCE_ADJUSTMENT", {}, Remittances},
        {"SERVICE_OPERATION.REMITTANCE_GROUP", {}, Remittances},
        {"SERVICE_OPERATION.REMITTANCE_HISTORY", {}, Remittances},
        {"SERVICE_OPERATION.SERVICE_CHARGE", {}, Rows},
        {"SERVICE_OPERATION.SERVICE_SPLITINFO", {}, Rows},
        {"SERVICE_OPERATION.SPECIAL_CHARGE", {}, Rows},
        {"SERVICE_OPERATION.SUBMISSION", {}, Remittances},
        {"SERVICE_OPERATION.TELUS_REQUEST_LIST", {}, Remittances},
        {"SERVICE_OPERATION.TRANSACTION", {}, Rows},
        {"SERVICE_OPERATION.TRANSACTION_BYENTRYDATE", {}, Batch},
        {"SERVICE_OPERATION.TRANSACTION_BYENTRYDATE_SUMMARY", {}, Rows},
        {"SERVICE_OPERATION.TRANSACTION_BYSERVICEDATE", {}, Batch},
        {"SERVICE_OPERATION.TRANSACTION_BYSERVICEDATE_SUMMARY", {}, Rows},
        {"SERVICE_OPERATION.TRANSACTION_DETAIL", {}, Picked},
        {"SERVICE_OPERATION.TRANSACTION_FEE", {}, Rows},
        {"SERVICE_OPERATION.VALIDATE_INVOICE", {}, Rows},
        {"SERVICE_OPERATION.VALIDATE_TRANSACTION", {}, Rows},
        {"SERVICE_OPERATION.VALIDATE_TRANSACTIONS", {}, Rows},
        {"SERVICE_OPERATION.WEB_PAYMENT", {}, Rows},
        {"SERVICE_REPORT.ACCOUNTSRECEIVABLEBYINVOICE", {{"INVOICED_AMOUNT", Billed}, {"PAID_AMOUNT", Applied}, {"TOTAL_DUE", InvoicedDue}}, Beside, nullptr, 0, "ARBatches"},
        {"SERVICE_REPORT.ACCOUNTSRECEIVABLELAG", {{"UNAPPLIED_AMOUNT", Unapplied}}, Beside},
        {"SERVICE_REPORT.ACCOUNTSRECEIVABLEWORKLIST", {{"PATIENT_BALANCE", Due, Client}, {"PAYOR_BALANCE", Due, Payor}}, Worklist},
        {"SERVICE_REPORT.ACCOUNTSTATEMENTS", {{"TOTAL_UNAPPLIED", Unapplied, Client, true}}, Statement},
        {"SERVICE_REPORT.AGINGSUMMARY", {{"UNAPPLIED_AMOUNT", Unapplied}}, Beside},
        {"SERVICE_REPORT.ARDIVISIONSUMMARY", {}, QueuePage},
        {"SERVICE_REPORT.CLIENTACTIVITIESBYSERVICE", {}, PickedLines},
        {"SERVICE_REPORT.CLIENTPROFILEPAYORLIST", {}, Rows},
        {"SERVICE_REPORT.CLIENTSTATEMENTS", {{"TOTAL_UNAPPLIED", Unapplied, Client, true}}, Statement},
        {"SERVICE_REPORT.CLIENTSWITHBALANCE", {}, Owing},
        {"SERVICE_REPORT.COMPACTPROGRESSNOTE", {}, Measures},
        {"SERVICE_REPORT.COMPENSATIONEXPREPORT", {{"SERVICE_AMOUNT", Charged}}, Beside},
        {"SERVICE_REPORT.COMPENSATIONREPORT", {{"SERVICE_AMOUNT", Charged}}, Beside},
        {"SERVICE_REPORT.COMPENSATIONREPORTFEETYPE", {{"SERVICE_AMOUNT", Charged}}, Beside},
        {"SERVICE_REPORT.DOCUMENTSERVICES", {}, Measures},
        {"SERVICE_REPORT.FEELISTING", {}, SetUp},
        {"SERVICE_REPORT.FUNDING", {}, Measures},
        {"SERVICE_REPORT.FUNDINGEXP", {}, Measures},
        {"SERVICE_REPORT.GENERALLEDGERPOSTINGAUDITTRAIL", {{"DEBITS_AMOUNT", Received}}, Beside},
        {"SERVICE_REPORT.GENERALLEDGERPOSTINGAUDITTRAILACCOUNTS", {}, Rows},
        {"SERVICE_REPORT.GOALANALYSIS", {}, Measures},
        {"SERVICE_REPORT.GOALANALYSISSUMMARY", {}, Measures},
        {"SERVICE_REPORT.INVENTORYADJUSTMENT", {}, SetUp},
        {"SERVICE_REPORT.INVENTORYLISTING", {}, SetUp},
        {"SERVICE_REPORT.INVOICEJOURNAL", {}, Invoiced},
        {"SERVICE_REPORT.INVOICEJOURNALFEETYPE", {}, Invoiced},
        {"SERVICE_REPORT.INVOICESUMMARY", {{"PAID_AMOUNT", Paid}}, Invoiced},
        {"SERVICE_REPORT.OCFDOCUMENT", {}, Forms},
        {"SERVICE_REPORT.PATIENTFALLOFFBYCLIENTNAME", {}, FallOff},
        {"SERVICE_REPORT.PATIENTFALLOFFBYLASTATTENDED", {}, FallOff},
        {"SERVICE_REPORT.PATIENTFALLOFFEXP", {}, FallOff},
        {"SERVICE_REPORT.PAYMENTAPPLICATION", {{"AMOUNT", Applied}}, Beside},
        {"SERVICE_REPORT.PAYMENTAPPLICATIONSUMMARYBYFEETYPES", {{"AMOUNT", Applied}}, Beside},
        {"SERVICE_REPORT.PAYMENTAPPLICATIONSUMMARYBYSERVICES", {{"AMOUNT", Applied}}, Beside},
        {"SERVICE_REPORT.PAYMENTJOURNAL", {{"AMOUNT", Credited}}},
        {"SERVICE_REPORT.PAYMENTJOURNALSUMMARYBYAGE", {{"UNAPPLIED_AMOUNT", Unapplied}}, Beside},
        {"SERVICE_REPORT.PAYMENTJOURNALSUMMARYBYLEDGERACCOUNT", {{"AMOUNT", Credited}}},
        {"SERVICE_REPORT.PAYMENTJOURNALSUMMARYBYMETHOD", {{"PAYMENT_AMOUNT", Received}, {"ADJUSTMENT_AMOUNT", WrittenOff}}, Beside},
        {"SERVICE_REPORT.PAYMENTJOURNALSUMMARYBYPAYMENTDESCRIPTION", {{"AMOUNT", Credited}}},
        {"SERVICE_REPORT.PAYMENTJOURNALSUMMARYBYPROVIDER", {{"PAYMENT_AMOUNT", Received}, {"ADJUSTMENT_AMOUNT", WrittenOff}}},
        {"SERVICE_REPORT.PAYORREVENUETREND", {{"TOTAL_AMOUNT", Charged}}, PayorTrend},
        {"SERVICE_REPORT.PAYROLL", {}, Measures},
        {"SERVICE_REPORT.PAYROLLEXP", {}, Measures},
        {"SERVICE_REPORT.PAYROLLEXPORT", {}, Measures},
        {"SERVICE_REPORT.PRODUCTIVITY", {}, Measures},
        {"SERVICE_REPORT.PRODUCTIVITYSUMMARY", {}, Measures},
        {"SERVICE_REPORT.PROGRESSNOTEGOALS", {}, Measures},
        {"SERVICE_REPORT.PROGRESSNOTESERVICES", {}, Measures},
        {"SERVICE_REPORT.PROGRESSNOTETESTRESULTS", {}, Measures},
        {"SERVICE_REPORT.PROVIDERATTNSUMMARY", {{"REVENUE_AMOUNT", Charged}, {"COLLECTED_AMOUNT", Applied}}},
        {"SERVICE_REPORT.PROVIDERLISTING", {}, SetUp},
        {"SERVICE_REPORT.PROVIDERPERFORMANCESUMMARY", {{"REVENUE_AMOUNT", Charged}, {"INSURANCE_REVENUE", Charged, Payor}, {"INSURANCE_COLLECTED_TODATE", Paid, Payor}, {"INSURANCE_ADJUSTMENT_TODATE", WrittenOff, Payor}, {"CLIENT_REVENUE", Charged, Client}, {"CLIENT_COLLECTED_TODATE", Paid, Client}, {"CLIENT_ADJUSTMENT_TODATE", WrittenOff, Client}}, Beside},
        {"SERVICE_REPORT.REFERRAL", {{"AMOUNT", Charged}}},
        {"SERVICE_REPORT.REFERRALEXP", {{"AMOUNT", Charged}}},
        {"SERVICE_REPORT.REFERRALSUMMARY", {{"AMOUNT", Charged}}},
        {"SERVICE_REPORT.REVENUEBYCLIENT", {{"AMOUNT", Charged}}, Beside},
        {"SERVICE_REPORT.REVENUEBYENTRYDATE", {{"AMOUNT", Charged}}, Beside},
        {"SERVICE_REPORT.REVENUEEXP", {{"AMOUNT", Charged}}, PerService},
        {"SERVICE_REPORT.REVENUEFEESUMMARY", {{"AMOUNT", Charged}}, Beside},
        {"SERVICE_REPORT.REVENUEPROVIDERSBYCLIENT", {{"AMOUNT", Charged}}, Beside},
        {"SERVICE_REPORT.REVENUEPROVIDERSBYENTRYDATE", {{"AMOUNT", Charged}}, Beside},
        {"SERVICE_REPORT.REVENUESUMMARY", {{"AMOUNT", Charged}}, Beside},
        {"SERVICE_REPORT.REVENUESUMMARYBYDIAGNOSIS", {{"TOTAL_AMOUNT", Charged}}, Beside},
        {"SERVICE_REPORT.REVENUETREND", {}, Months},
        {"SERVICE_REPORT.STATEMENTSETTINGS", {}, SetUp},
        {"SERVICE_REPORT.STATISTICSGOALS", {}, Measures},
        {"SERVICE_REPORT.TESTRESULTANALYSIS", {}, Measures},
        {"SERVICE_REPORT.TESTRESULTANALYSISEXP", {}, Measures},
        {"SERVICE_REPORT.TESTRESULTSUMMARY", {}, Measures},
        {"SERVICE_REPORT.TIMESHEET", {}, Measures},
        {"SERVICE_REPORT.TIMESHEETRECAP", {}, Measures},
        {"SERVICE_REPORT.TREATMENTSTATISTICS", {{"TREATMENT_TOTAL", Charged}, {"CLIENT_CHARGED", Charged, Client}, {"CLIENT_PAID", Received, Client}, {"PAYOR_CHARGED", Charged, Payor}, {"PAYOR_PAID", Paid, Payor}, {"PAYOR_ADJUSTMENT", WrittenOff, Payor}}, Beside, nullptr, 0, nullptr, true},
        {"SERVICE_REPORT.TREATMENTSTATISTICSSUMBYDIAGNOSIS", {{"TREATMENT_AMOUNT", Charged}}, Beside},
        {"SERVICE_REPORT.UNBILLEDSERVICES", {{"AMOUNT", Unbilled}}, Beside, nullptr, 0, "UnbilledServicesBatches"},
        {"SERVICE_REPORT.UNBILLEDSERVICESBYDIVISION", {{"AMOUNT", Unbilled}}},
        {"SERVICE_REPORT.UNPAIDSERVICES", {{"CURRENT_BALANCE", Due}}, Unpaid},
        {"SERVICE_SCHEDULE.APPOINTMENT_DETAIL", {}, Appointment},
        {"SERVICE_SCHEDULE.TIMESHEET_CHARGE", {}, Measures},
        {"SERVICE_SCHEDULE.TIMESHEET_CHARGE_GA", {}, Measures},
    };
    return readers;
}

} // namespace MoneyEventsMatrixServerTestLocal
