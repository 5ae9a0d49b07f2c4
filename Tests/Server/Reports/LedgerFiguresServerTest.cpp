// The money a clinic reconciles, on the demo database and a day of its own:
// two clients of the "Ledger Clinic" and their payor get services (one left
// in an uncommitted batch), invoices (one dated the day after), partial
// payments, an unapplied payment, a voided and an uncommitted one, a hand
// write-off and a posted 835 that pays, writes off and moves the patient's
// part of a charge to the client. Every figure of the revenue report, the
// daily reconciliation, the operations summary, the payment journal, the A/R
// by invoice, the unpaid services, the payment application, the account
// statements and the four account views is set beside the figure this test
// works out itself from the tables. The points the day shows one by one
// follow: a moved balance counted once, the clients with a balance, the
// journal's waiting and voided payments, billed as of a day, a late client,
// charges of the book posted, a service nobody gave refused, the views
// agreeing on billed, the invoice footer, and the client's invoice.
#include "DemoServerTest.h"
#include "MoneyFunctions.h"
#include "RevenueReportParams.h"

#include "Accounts/KalmoraServer.Ledger.h"
#include "Core/KalmoraServerAccess.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Currency.h"
#include "DB.h"
#include "DateUtils.h"
#include "Variants.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QSqlQuery>

#include <functional>
#include <numeric>
#include <tuple>

namespace LedgerFiguresServerTestLocal {

// Both names are service keys for Client calls. Op serves the posting calls and the account views
// read through Totals. The reports use the name Report instead, which the fixture does not define
// itself.
const QString Op = QStringLiteral("SERVICE_OPERATION");
const QString InvoiceService = QStringLiteral("SERVICE_INVOICE");

// A NULL column read with toString() gives an empty text, which is turned into "0" here so that a
// missing amount adds nothing to a sum.
Currency Money(const QString &AText) { return Currency::Parse(AText.isEmpty() ? QStringLiteral("0") : AText); }

// Takes the first ten characters, so a plain date and a date with a time both give the same day. A
// NULL or unreadable value gives an invalid QDate, which By() treats as on or before the day asked
// for.
QDate Day(const QVariant &AValue) { return QDate::fromString(AValue.toString().left(10), Qt::ISODate); }

// The ledger as this test reads it from the tables, written apart from the
// server's own rules.
struct TBook
{
    // One charge line, a row of TRANSACTION_FEE, joined to its service and incident. A service
    // shared by two payers has two lines with the same Service and different Party. Where Party
    // equals Client, the client owes the line; otherwise a payor does.
    struct TLine
    {
        int Fee = 0, Service = 0, Incident = 0, Client = 0, Party = 0, Provider = 0, Division = 0;
        QDate ServiceDate;
        Currency Amount;
        // True when the line is not deleted and its service either has no batch or sits in a
        // committed one. LiveLines() drops the rest, but Charged() and Due() do not look at this
        // flag, so callers pick the lines first.
        bool Live = false;
    };
    // A transfer from one charge line to another. The amount leaves From through Transferred(). To
    // keeps the amount stored on its own row, so a moved balance is counted once across the two
    // lines.
    struct TMove
    {
        int From = 0, To = 0;
        Currency Amount;
        QDate Date;
    };
    // One PAYMENT row together with the header it belongs to. Several rows may share a Header, and
    // HeaderAmount then repeats on each of them, so it must be added once per header, as
    // DayHeaders() arranges. Fee 0 marks money not applied to a charge line.
    struct TPaid
    {
        int Line = 0, Header = 0, Fee = 0, Party = 0, Client = 0, Incident = 0, Method = 0;
        Currency Amount, HeaderAmount;
        QDate Date;
        // Live covers three conditions: the payment line is not deleted, its header is not voided
        // and its header is committed. A write-off can be live too, so code that wants money alone
        // must also test WriteOff.
        bool Live = false, WriteOff = false, Voided = false, Committed = true;
    };
    // One invoice line with the id, number and date of its invoice. Invoice is the table's id and
    // groups the lines; Number is what the reports show and what the fixture's own Invoice map
    // holds.
    struct TBill
    {
        int Invoice = 0, Number = 0, Fee = 0;
        QDate Date;
        Currency Amount;
    };
    // Keyed by the charge line's id. Lookups use value(), so an unknown id reads as an empty line
    // with a zero amount and adds no entry to the map.
    QMap<int, TLine> Lines;
    QList<TMove> Moves;
    QList<TPaid> Payments;
    QList<TBill> Bills;

    // Takes a snapshot of the four tables. Changes made to the database afterwards are not seen,
    // which is why the tests that move a balance or add Cy state their figures themselves. The
    // lists are appended to, so a second call on the same book would count transfers, payments and
    // invoice lines twice.
    void Load(TKalmoraServer &AServer)
    {
        AServer.Run([&](QSqlDatabase &db) {
            // The column order matters, because the loop below reads by position. COALESCE gives a
            // missing BATCH_COMMITTED the value 'N', so a service with a batch but no flag counts
            // as open, while a service without a batch is accepted by the test on column 10.
            QSqlQuery q = SQLExec(db, QStringLiteral(
                "SELECT F.ID, F.TRANSACTION_ID, T.INCIDENT_ID, I.CLIENT_ID, F.PARTY_ID, T.PROVIDER_ID, I.DIVISION_ID, "
                "T.SERVICE_DATE, F.AMOUNT, COALESCE(F.DELETED, 'N'), T.BATCH_ID, COALESCE(T.BATCH_COMMITTED, 'N') FROM "
                "TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID JOIN INCIDENT I ON I.ID = "
                "T.INCIDENT_ID"));
            while (q.next())
                Lines.insert(q.value(0).toInt(),
                             {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(),
                              q.value(4).toInt(), q.value(5).toInt(), q.value(6).toInt(), Day(q.value(7)),
                              Money(q.value(8).toString()),
                              q.value(9).toString() != QLatin1String("Y") &&
                                  (q.value(10).isNull() || q.value(11).toString() == QLatin1String("Y"))});
            // A transfer without a date of its own falls back to the day its row was created.
            // Without that fallback the date would be invalid, and the transfer would count as of
            // any day, however early.
            q = SQLExec(db, QStringLiteral("SELECT TRANSACTIONFEE_ID, TARGET_TRANSACTIONFEE_ID, AMOUNT, "
                                           "COALESCE(TRANSFER_DATE, CREATED_AT) FROM BALANCE_TRANSFER WHERE "
                                           "COALESCE(DELETED, 'N') <> 'Y'"));
            while (q.next())
                Moves << TMove{q.value(0).toInt(), q.value(1).toInt(), Money(q.value(2).toString()), Day(q.value(3))};
            // The party falls back to the client when the header names no payer, so the money
            // counts as the client's own. COMMITTED falls back to 'Y', the opposite of the
            // batches' flag: a payment is taken as committed unless it says 'N'.
            q = SQLExec(db, QStringLiteral(
                "SELECT P.ID, H.ID, COALESCE(P.TRANSACTIONFEE_ID, 0), COALESCE(H.PARTY_ID, H.CLIENT_ID), H.CLIENT_ID, "
                "H.INCIDENT_ID, H.PAYMENTMETHOD_ID, P.AMOUNT, H.AMOUNT, H.PAYMENT_DATE, COALESCE(P.DELETED, 'N'), "
                "COALESCE(H.WRITE_OFF, 'N'), COALESCE(H.VOIDED, 'N'), COALESCE(H.COMMITTED, 'Y') FROM PAYMENT P JOIN "
                "PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID"));
            while (q.next()) {
                // The braces fill the first ten members in the order TPaid declares them, seven
                // ids, two amounts and the date. Reordering those fields would shift values
                // silently between the ids. The flags are set one by one below.
                TPaid p{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(), q.value(4).toInt(),
                        q.value(5).toInt(), q.value(6).toInt(), Money(q.value(7).toString()), Money(q.value(8).toString()),
                        Day(q.value(9))};
                p.WriteOff = q.value(11).toString() == QLatin1String("Y");
                p.Voided = q.value(12).toString() == QLatin1String("Y");
                p.Committed = q.value(13).toString() != QLatin1String("N");
                // Computed last because it depends on Voided and Committed. On this day it drops
                // Ben's voided $15.00 cheque and his waiting $10.00, and keeps his $5.00
                // write-off.
                p.Live = q.value(10).toString() != QLatin1String("Y") && !p.Voided && p.Committed;
                Payments << p;
            }
            // Lines of deleted invoices are left out, so a charge whose single invoice was deleted
            // reads as unbilled again.
            q = SQLExec(db, QStringLiteral("SELECT V.ID, V.INVOICE_NO, COALESCE(L.TRANSACTIONFEE_ID, 0), V.INVOICE_DATE, "
                                           "L.AMOUNT FROM INVOICE_LINE L JOIN INVOICE V ON V.ID = L.INVOICE_ID WHERE "
                                           "COALESCE(V.DELETED, 'N') <> 'Y'"));
            while (q.next())
                Bills << TBill{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), Day(q.value(3)),
                               Money(q.value(4).toString())};
        });
    }

    // The cut-off used by each dated figure. An invalid ADay, the default argument, means no
    // cut-off, and the day itself is included.
    static bool By(const QDate &ADate, const QDate &ADay) { return !ADay.isValid() || ADate <= ADay; }

    Currency Transferred(int AFee, const QDate &ADay = {}) const
    {
        Currency sum;
        for (const TMove &m : Moves)
            if (m.From == AFee && By(m.Date, ADay))
                sum += m.Amount;
        return sum;
    }
    // What the line is worth after its transfers. The payor's $80.00 line with $20.00 moved away
    // gives $60.00, and Ada's new line gives the $20.00 stored on it. As of a day before a
    // transfer, the line that receives it counts as zero and the source still has its full amount,
    // so the two add up to the same total on either side of the transfer.
    Currency Charged(int AFee, const QDate &ADay = {}) const
    {
        for (const TMove &m : Moves)
            if (m.To == AFee && !By(m.Date, ADay))
                return Currency();
        return Lines.value(AFee).Amount - Transferred(AFee, ADay);
    }
    // Applied live payment lines: APayments, AWriteOffs or both.
    Currency Applied(int AFee, bool APayments, bool AWriteOffs, const QDate &ADay = {}) const
    {
        // The WriteOff flag of a payment decides which of the two switches applies to it. For
        // Ben's own line, payments alone give $0.00, write-offs alone give $5.00, and both give
        // $5.00.
        Currency sum;
        for (const TPaid &p : Payments)
            if (p.Fee == AFee && p.Live && By(p.Date, ADay) && (p.WriteOff ? AWriteOffs : APayments))
                sum += p.Amount;
        return sum;
    }
    // One invoice line dated up to the day is enough. Ben's own share is billed as of today but
    // not as of TheDay, because its invoice carries the later date.
    bool IsBilled(int AFee, const QDate &ADay = {}) const
    {
        for (const TBill &b : Bills)
            if (b.Fee == AFee && By(b.Date, ADay))
                return true;
        return false;
    }
    // Billing is all or nothing per line, and the figure is the present charge, not the amount on
    // the invoice. Ada's payor line was invoiced at $80.00 and reads $60.00 here once $20.00 has
    // moved; the line that received the $20.00 has no invoice and reads zero.
    Currency Billed(int AFee, const QDate &ADay = {}) const { return IsBilled(AFee, ADay) ? Charged(AFee, ADay) : Currency(); }
    // Payments and write-offs both reduce what is owed. Ada's own share gives $45.00 - $30.00 =
    // $15.00, Ben's gives $15.00 - $5.00 = $10.00, and the payor's line for Ada gives $60.00 -
    // $50.00 - $10.00 = $0.00. Unapplied money is not taken off here; callers subtract it where a
    // report does.
    Currency Due(int AFee, const QDate &ADay = {}) const { return Charged(AFee, ADay) - Applied(AFee, true, true, ADay); }

    // The live lines APick keeps.
    QList<TLine> LiveLines(const std::function<bool(const TLine &)> &APick) const
    {
        // The result follows the map's order, by charge line id, and holds copies, so it stays
        // usable on its own.
        QList<TLine> out;
        for (const TLine &l : Lines)
            if (l.Live && APick(l))
                out << l;
        return out;
    }
    Currency Sum(const QList<TLine> &ALines, const std::function<Currency(const TLine &)> &AFigure) const
    {
        Currency sum;
        for (const TLine &l : ALines)
            sum += AFigure(l);
        return sum;
    }
    // Live unapplied money (no write-offs) of the headers APick keeps.
    Currency Unapplied(const std::function<bool(const TPaid &)> &APick) const
    {
        // A row with Fee 0 carries money tied to no charge line. Ada's $25.00 in cash is such a
        // row. Voided and waiting payments fall out through Live.
        Currency sum;
        for (const TPaid &p : Payments)
            if (p.Fee == 0 && p.Live && !p.WriteOff && APick(p))
                sum += p.Amount;
        return sum;
    }
    // The unapplied money an incident's account shows: the incident's, and
    // the client's tied to none; with AClientOnly only what the client paid.
    Currency IncidentUnapplied(int AIncident, int AClient, bool AClientOnly = false) const
    {
        // An incident id of zero or less means the header names no incident; a NULL reads as 0.
        // Such money shows on each incident of its client, so adding this figure up over several
        // incidents of one client would count it more than once.
        return Unapplied([&](const TPaid &p) {
            return (p.Incident == AIncident || (p.Incident <= 0 && p.Client == AClient)) &&
                   (!AClientOnly || p.Party == AClient);
        });
    }
};

// One named figure of a report and what the ledger says it is.
struct TFigure
{
    // Counts are stored as Currency as well, so that numbers of rows and amounts go through the
    // same comparison.
    QString Name;
    Currency Report, Ledger;
};

// The fixture shared by the tests below. GoogleTest makes a new object for each test and runs
// SetUp() on it, so each one starts with the scripted day, a freshly loaded Book and an empty list
// of Figures. Changes go through Client, as a user's calls do, or straight into the tables through
// Server where the script needs a row in a given state.
class LedgerFiguresServer : public TDemoServerTest
{
protected:
    const QDate Today = QDate::currentDate();
    // Yesterday, which leaves room for an invoice dated one day later that is still not in the
    // future. Both dates are taken once per object, so they stay one day apart even when a test
    // runs past midnight.
    const QDate TheDay = Today.addDays(-1);
    // Fixed ids let the raw inserts refer to each other without reading anything back. CLIENT and
    // PAYOR rows use the id of their CONTACT row.
    static constexpr int ClientA = 81001, ClientB = 81002, Payor = 81003, IncidentA = 81011, IncidentB = 81012;
    int Division = 0, Batch = 0, OpenBatch = 0;
    int S1 = 0, S2 = 0, S3 = 0, S4 = 0;        // the services
    // Charge line ids, named by service and payer. The $20.00 line that the 835 opens for Ada has
    // no member here; tests find it through its service S1 or through Book.
    int S1Payor = 0, S2Client = 0, S3Payor = 0, S3Client = 0;
    // The three things the day contains that the ledger must leave out: a voided payment, a
    // payment waiting for its commit and a deleted charge line. The open batch, with S4 in it, is
    // the fourth.
    int VoidedHeader = 0, WaitingHeader = 0, DeletedLine = 0;
    QMap<QString, int> Invoice; // "A payor", "A client", "B payor", "B client" -> invoice number
    TBook Book;
    QList<TFigure> Figures;

    // An ASSERT in a helper returns from that helper alone. The wrapper makes SetUp() stop as
    // well, since the script cannot go on without the clinic, and GoogleTest then skips the test
    // body.
    void SetUp() override
    {
        TDemoServerTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(MasterData());
        ASSERT_NO_FATAL_FAILURE(ScriptTheDay());
    }

    // Posts through the client connection, so the server's own posting rules run. The arguments
    // are matched by position.
    QVariant Call(const QString &AService, const char *AFunc, const QVariantList &AArgs)
    {
        return Client->CallFunc(AService, QLatin1String(AFunc), AArgs);
    }
    // MIN(ID) yields one row in each case: the lowest id when several methods share the code, and
    // NULL, read as 0, when none has it.
    int Method(const char *ACode)
    {
        return Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = ?"), {QLatin1String(ACode)}).toInt();
    }
    // Looks the fee up by its present code. A test that renames a code must do so after its
    // services are posted.
    int Fee(const char *ACode)
    {
        return Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM FEE WHERE CODE = ?"), {QLatin1String(ACode)}).toInt();
    }

    // Two clients of a clinic of their own, their incidents and their payor.
    void MasterData()
    {
        // The new division keeps the figures apart from the demo data, because the reports are
        // asked for this division. Its id is assigned by the database and read back by the
        // description.
        Server.Exec(QStringLiteral("INSERT INTO DIVISION (CODE, DESCRIPTION, DELETED) VALUES ('LEDG', 'Ledger Clinic', 'N')"));
        Division = Server.Scalar(QStringLiteral("SELECT ID FROM DIVISION WHERE DESCRIPTION = 'Ledger Clinic'")).toInt();
        for (const auto &[id, last, first] : {std::tuple{ClientA, "Ledger", "Ada"}, std::tuple{ClientB, "Ledger", "Ben"}}) {
            Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, CITY, "
                                       "COUNTRY_ID, LOCATION_ID, DELETED) VALUES (?, 'PT', ?, ?, ?, 'Springfield', 2, 1, 'N')"),
                        {id, QLatin1String(last), QLatin1String(first),
                         QLatin1String(last) + QStringLiteral(", ") + QLatin1String(first)});
            Server.Exec(QStringLiteral("INSERT INTO CLIENT (ID, FILE_NUMBER, BIRTH_DATE, GENDER, LOCATION_ID) VALUES (?, ?, "
                                       "'1980-01-01', 'F', 1)"),
                        {id, QString::number(id)});
        }
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, COMPANY_NAME, DISPLAY_NAME, CITY, COUNTRY_ID, "
                                   "DELETED) VALUES (?, 'PA', 'Ledger Mutual', 'Ledger Mutual', 'Springfield', 2, 'N')"),
                    {Payor});
        // A PAYOR row with this id that already exists is left as it is, and the insert is then no
        // error.
        Server.Exec(QStringLiteral("INSERT OR IGNORE INTO PAYOR (ID) VALUES (?)"), {Payor});
        // The second provider's column of the book.
        Server.Exec(QStringLiteral("INSERT INTO RESOURCE (ID, RESOURCE_TYPE, LOCATION_ID, PROVIDER_ID, DESCRIPTION) VALUES "
                                   "(81701, 'P', 1, 222, 'Ledger column')"));
        // One incident per client, opened ten days before the services. Ada's belongs to provider
        // 221, whose name begins with Adams, and Ben's to 222, whose name begins with Brooks, so
        // each provider's figures come from one client.
        for (const auto &[incident, client, provider] :
             {std::tuple{IncidentA, ClientA, 221}, std::tuple{IncidentB, ClientB, 222}})
            Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, CONTACT_DATE, PRIMARY_PROVIDERID, "
                                       "DIVISION_ID, SERVICELOCATION_ID, BILLINGLOCATION_ID) VALUES (?, ?, 'Shoulder "
                                       "strain', ?, ?, ?, 1, 1)"),
                        {incident, client, TheDay.addDays(-10), provider, Division});
    }

    // Whether the posting calls take an amount: whole cents below a hundred
    // million. Others (a half cent, a huge charge) stand for rows stored before
    // the server checked them, which the reports must still add up exactly.
    static bool Postable(const Currency &AAmount)
    {
        // An amount passes when rounding to cents leaves it unchanged and it lies strictly between
        // the two limits. $80.00 passes; 0.035 fails the first test and 300,000,000,000.00 the
        // second.
        return AAmount.RoundToCents() == AAmount && AAmount < Money(QStringLiteral("100000000"))
               && AAmount > Money(QStringLiteral("-100000000"));
    }

    // A service of the book: the transaction, one charge line per share, in the batch.
    int Service(int ABatch, int AIncident, int AProvider, const char *AFee, const QList<std::pair<int, const char *>> &AShares,
                QList<int> *ALines)
    {
        // The sum of the shares becomes the amount of the service itself, so it is tested along
        // with each share: shares that would pass one by one can add up to more than the limit.
        Currency total;
        bool postable = true;
        for (const auto &[party, amount] : AShares) {
            total += Money(QLatin1String(amount));
            postable = postable && Postable(Money(QLatin1String(amount)));
        }
        // The stored path calls Service() again with one cent per share. Those amounts and their
        // total pass the test above, so the second call takes the posting path and the recursion
        // ends there.
        if (!postable || !Postable(total))
            return StoredService(ABatch, AIncident, AProvider, AFee, AShares, total, ALines);
        const QVariant money = CurrencyToVariant(total);
        // The values stand in the order of CreateTransaction's parameters. The provider appears
        // twice, and the total fills each money position, so a change to one place usually has to
        // be made in the others too. AServiceNobodyGaveIsRefused repeats this list with provider
        // 0.
        const QVariantList values{-1,     AIncident, TheDay,  Fee(AFee), QLatin1String(AFee), AProvider, 1,  30, 1,  1,
                                  Currency(1).ToDouble(), money, money, QString(), QString(), QString(), QString(), "Y", "N",
                                  -1,     0,         0,       money,     money,               0,         1,  "N", money, money,
                                  0,      -1,        ABatch,  AProvider, -1,                  -1,        QString()};
        // EXPECT is used because GoogleTest's ASSERT macros cannot be used in a function that
        // returns a value. A refused service is reported and the function carries on.
        const int service = VarToInt(Call(Op, "CreateTransaction", values));
        EXPECT_GT(service, 0);
        // One charge line per share, in the order given. ScriptTheDay() relies on that order when
        // it takes the ids out of the list by index.
        for (const auto &[party, amount] : AShares) {
            const QVariant share = CurrencyToVariant(Money(QLatin1String(amount)));
            const int line = VarToInt(Call(Op, "CreateTransactionFee",
                                           {service, party, share, share, 1, 1, 0, 0, -1, "N", share, share, "N", -1}));
            EXPECT_GT(line, 0);
            if (ALines)
                *ALines << line;
        }
        return service;
    }

    // The same service posted with a cent, then given its amounts as stored.
    int StoredService(int ABatch, int AIncident, int AProvider, const char *AFee,
                      const QList<std::pair<int, const char *>> &AShares, const Currency &ATotal, QList<int> *ALines)
    {
        // The same parties in the same order with a cent each, so the posted lines match AShares
        // one to one and the amounts can be put in place afterwards by index.
        QList<std::pair<int, const char *>> cents;
        for (const auto &share : AShares)
            cents.append({share.first, "0.01"});
        QList<int> lines;
        const int service = Service(ABatch, AIncident, AProvider, AFee, cents, &lines);
        const QVariant total = CurrencyToVariant(ATotal);
        // Both the plain columns and their _4 twins are overwritten. If one of a pair kept the
        // posted cents, a report reading that column would see a different charge.
        Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET AMOUNT = ?, AMOUNT_4 = ?, CHARGED = ?, CHARGED_4 = ?, "
                                   "ORIGINAL_AMOUNT = ?, ORIGINAL_AMOUNT_4 = ? WHERE ID = ?"),
                    {total, total, total, total, total, total, service});
        // The i-th line gets the i-th share. The double bound keeps the index inside both lists.
        // The amounts are written directly, so the server's check of posted amounts does not see
        // them.
        for (qsizetype i = 0; i < lines.size() && i < AShares.size(); ++i) {
            const QVariant share = CurrencyToVariant(Money(QLatin1String(AShares[i].second)));
            Server.Exec(QStringLiteral("UPDATE TRANSACTION_FEE SET AMOUNT = ?, AMOUNT_4 = ?, PREDICTIVE_AMOUNT = ?, "
                                       "PREDICTIVE_AMOUNT_4 = ? WHERE ID = ?"),
                        {share, share, share, share, lines[i]});
        }
        if (ALines)
            *ALines << lines;
        return service;
    }

    // A third client of the clinic, Cy, with an incident of Adams' and the
    // services AServices lists (a fee code and the client's shares), posted.
    static constexpr int ClientC = 81004, IncidentC = 81014;
    using TShares = QList<std::pair<int, const char *>>;
    // Cy's services go into a batch of their own, drawn from the sequence and committed at the
    // end, so they count like the rest of the day. Book was loaded before and is not loaded again;
    // tests using Cy compare with figures written out in the test. The provider is 221, so Cy's
    // charges add to that provider's.
    void CyWithServices(const QList<std::pair<const char *, TShares>> &AServices)
    {
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, CITY, COUNTRY_ID, "
                                   "LOCATION_ID, DELETED) VALUES (?, 'PT', 'Ledger', 'Cy', 'Ledger, Cy', 'Springfield', 2, 1, 'N')"),
                    {ClientC});
        Server.Exec(QStringLiteral("INSERT INTO CLIENT (ID, FILE_NUMBER, BIRTH_DATE, GENDER, LOCATION_ID) VALUES (?, ?, "
                                   "'1980-01-01', 'M', 1)"),
                    {ClientC, QString::number(ClientC)});
        Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, CONTACT_DATE, PRIMARY_PROVIDERID, DIVISION_ID, "
                                   "SERVICELOCATION_ID, BILLINGLOCATION_ID) VALUES (?, ?, 'Knee', ?, 221, ?, 1, 1)"),
                    {IncidentC, ClientC, TheDay.addDays(-10), Division});
        const int batch = VarToInt(Call(QStringLiteral("SERVICE_SEQUENCE"), "GetValue", {QStringLiteral("SEQ_BATCH"), 1}));
        for (const auto &[fee, shares] : AServices)
            Service(batch, IncidentC, 221, fee, shares, nullptr);
        Call(Op, "CommitTransactions", {batch, "Y", 0});
    }

    // A payment record as the payment screens post it.
    int Pay(int AClient, int AIncident, int AParty, int AMethod, const char *AAmount, const QList<std::pair<int, const char *>> &ALines)
    {
        // The amounts are put into the JSON as the text given, without passing through a
        // floating-point number here. An empty list leaves the payment with no lines to apply it
        // to, which is how Ada's unapplied $25.00 is made.
        QStringList lines;
        for (const auto &[fee, applied] : ALines)
            lines << QStringLiteral("{\"transactionfee_id\":%1,\"applied\":%2}").arg(fee).arg(QLatin1String(applied));
        // The numbers fill %1 to %5 one at a time, and the last call fills %6 and %7 together, so
        // the joined payment lines are not searched for further place markers. The date travels as
        // a day number, not as text.
        const QString record =
            QStringLiteral("{\"clientid\":%1,\"incidentid\":%2,\"partyid\":%3,\"locationid\":1,\"date\":%4,\"type\":%5,"
                           "\"amount\":%6,\"description\":\"Ledger day\",\"payments\":[%7]}")
                .arg(AClient)
                .arg(AIncident)
                .arg(AParty)
                .arg(DateToDayNumber(TheDay))
                .arg(AMethod)
                .arg(QLatin1String(AAmount), lines.join(QLatin1Char(',')));
        return VarToInt(Call(Op, "ApplyPayments", {record}));
    }

    // Invoices the given charge lines of one incident under one date and returns the server's
    // answer as text. The script checks that the answer is not empty, or counts its parts
    // separated by line breaks.
    QString Invoices(int ABatch, int AIncident, const QList<int> &AFees, const QDate &ADate)
    {
        QStringList fees;
        for (int fee : AFees)
            fees << QString::number(fee);
        return VarToStr(Call(InvoiceService, "ProcessIncidentInvoice",
                             {ABatch, AIncident, -1, -1, QVariant(), fees.join(QLatin1Char(',')), -1, 0, QVariant(),
                              QVariant(), ADate, -1, QStringLiteral("Y"), QString(), -1}));
    }

    // Reads the number back from the tables. It gives 0 when no invoice that is not deleted holds
    // the line, which ScriptTheDay() treats as a failure.
    int InvoiceOf(int AFee)
    {
        return Server.Scalar(QStringLiteral("SELECT V.INVOICE_NO FROM INVOICE_LINE L JOIN INVOICE V ON V.ID = L.INVOICE_ID "
                                            "WHERE L.TRANSACTIONFEE_ID = ? AND COALESCE(V.DELETED, 'N') <> 'Y'"),
                             {AFee})
            .toInt();
    }

    // The order of the steps matters. Services must exist before they are invoiced, the remittance
    // needs the invoice numbers, and the void needs a payment to act on. Book is loaded at the end
    // so that it sees the result of them all.
    void ScriptTheDay()
    {
        // The book's services, committed as one batch; a fourth stays in a batch never committed.
        Batch = VarToInt(Call(QStringLiteral("SERVICE_SEQUENCE"), "GetValue", {QStringLiteral("SEQ_BATCH"), 1}));
        // Collects the charge line ids of the three services in posting order: S1's one line, S2's
        // one line, then S3's payor and client lines.
        QList<int> lines;
        S1 = Service(Batch, IncidentA, 221, "97110", {{Payor, "80.00"}}, &lines);
        S2 = Service(Batch, IncidentA, 221, "97112", {{ClientA, "45.00"}}, &lines);
        S3 = Service(Batch, IncidentB, 222, "97110", {{Payor, "60.00"}, {ClientB, "15.00"}}, &lines);
        // The ids are taken by index below, so the list must hold exactly four. The deleted line
        // made next is kept out of it.
        ASSERT_EQ(lines.size(), 4);
        // A third share of B's service, deleted before the batch was committed.
        const QVariant deleted = CurrencyToVariant(Money(QStringLiteral("12.00")));
        DeletedLine = VarToInt(Call(Op, "CreateTransactionFee",
                                    {S3, Payor, deleted, deleted, 1, 1, 0, 0, -1, "N", deleted, deleted, "N", -1}));
        ASSERT_GT(DeletedLine, 0);
        // The row stays in the table with DELETED set. A report that adds up raw rows would count
        // $12.00 too much for Ben's service.
        Server.Exec(QStringLiteral("UPDATE TRANSACTION_FEE SET DELETED = 'Y' WHERE ID = ?"), {DeletedLine});
        S1Payor = lines[0];
        S2Client = lines[1];
        S3Payor = lines[2];
        S3Client = lines[3];
        // Committing the batch makes its three services count. S4 is posted afterwards under
        // another batch number, so this commit does not reach it and its $30.00 stays out of the
        // figures.
        Call(Op, "CommitTransactions", {Batch, "Y", 0});
        OpenBatch = VarToInt(Call(QStringLiteral("SERVICE_SEQUENCE"), "GetValue", {QStringLiteral("SEQ_BATCH"), 1}));
        S4 = Service(OpenBatch, IncidentB, 222, "97035", {{ClientB, "30.00"}}, nullptr);

        // Invoices of the day, but the client B's of the day after; all posted.
        const int invoices = 81301;
        // Ada's two lines have different payers, so one call must answer with two parts: an
        // invoice for the payor and one for her.
        ASSERT_EQ(Invoices(invoices, IncidentA, {S1Payor, S2Client}, TheDay).split(QStringLiteral("\r\n")).size(), 2);
        ASSERT_FALSE(Invoices(invoices, IncidentB, {S3Payor}, TheDay).isEmpty());
        // Dated one day after the service. As of TheDay this $15.00 is unbilled and missing from
        // the receivables by invoice; as of today it is billed.
        ASSERT_FALSE(Invoices(invoices, IncidentB, {S3Client}, Today).isEmpty());
        Call(Op, "CommitInvoices", {invoices, 1});
        // Filled after the commit with the numbers of the invoices. The keys name the client's
        // letter and the payer, and the loop below makes sure that each of the four charge lines
        // got an invoice.
        Invoice = {{"A payor", InvoiceOf(S1Payor)}, {"A client", InvoiceOf(S2Client)},
                   {"B payor", InvoiceOf(S3Payor)}, {"B client", InvoiceOf(S3Client)}};
        for (auto it = Invoice.cbegin(); it != Invoice.cend(); ++it)
            ASSERT_GT(it.value(), 0) << qPrintable(it.key());

        // Payments: part of A's own share, money of A's not applied, B's
        // cheque voided, B's payment left waiting for its commit, a write-off of B's share.
        ASSERT_GT(Pay(ClientA, IncidentA, ClientA, Method("CASH"), "30", {{S2Client, "30"}}), 0);
        // No lines are given, so the whole $25.00 stays unapplied. It lowers what Ada owes on her
        // account but not what her charge lines owe.
        ASSERT_GT(Pay(ClientA, IncidentA, ClientA, Method("CASH"), "25", {}), 0);
        VoidedHeader = Pay(ClientB, IncidentB, ClientB, Method("CHEQUE"), "15", {{S3Client, "15"}});
        ASSERT_GT(VoidedHeader, 0);
        // The cheque is first applied in full to Ben's share and then voided, so the share owes as
        // if it had not come in. The header's id is kept for the call.
        Call(Op, "VoidPaymentHeader", {VoidedHeader, 0, -1, 0, 0, 1});
        // The answer is a text whose part before the first equals sign is the header's id. Unlike
        // Pay(), this call leaves the payment uncommitted, so its $10.00 must not count. Its
        // description "waiting" is what the journal test looks for.
        WaitingHeader = VarToStr(Call(Op, "ApplyIncidentPayment",
                                      {-1, 1, ClientB, IncidentB, QString::number(S3Client), ClientB, QStringLiteral("10"),
                                       TheDay, Method("CASH"), QStringLiteral("waiting"), QStringLiteral("N"), QString(),
                                       QString(), QString(), QString(), QString(), QString()}))
                            .section(QLatin1Char('='), 0, 0)
                            .toInt();
        ASSERT_GT(WaitingHeader, 0);
        // Posted like a payment, but with the write-off method. It brings Ben's share from $15.00
        // to $10.00 and belongs to the adjustments, not to the money received.
        ASSERT_GT(Pay(ClientB, IncidentB, ClientB, Method("WO"), "5", {{S3Client, "5"}}), 0);

        // The payor's 835: A's service paid $50.00, $10.00 written off and
        // $20.00 the patient's part; B's paid in full.
        // Saved whole, as the import saves it: the payment with its number
        // of lines, each line with the sums of its adjustments.
        Server.Exec(QStringLiteral("INSERT INTO REMITTANCE_GROUP (ID, BATCH_ID, PAYMENTMETHOD_ID, PAYMENT_DATE, CHECK_NO, "
                                   "DESCRIPTION, AMOUNT, LINE_COUNT) VALUES (81401, 81401, ?, ?, 'EFT81401', 'LEDGER MUTUAL', "
                                   "'110.00', 2)"),
                    {Method("CHEQUE"), TheDay.toString(Qt::ISODate)});
        // On each line the paid, written-off and patient's parts add up to what was billed: 50 +
        // 10 + 20 = 80 for Ada and 60 + 0 + 0 = 60 for Ben. Both name the payor's invoice of the
        // service.
        const struct
        {
            int ID, Service, Invoice;
            const char *Paid, *Billed, *WrittenOff, *PatientPart;
        } remitted[] = {{81411, S1, Invoice.value("A payor"), "50.00", "80.00", "10.00", "20.00"},
                        {81412, S3, Invoice.value("B payor"), "60.00", "60.00", "0", "0"}};
        for (const auto &r : remitted)
            Server.Exec(QStringLiteral("INSERT INTO REMITTANCE (ID, BATCH_ID, GROUP_ID, CODE, AMOUNT, BILLED_AMOUNT, "
                                       "SERVICE_DATE, FEE_CODE, INVOICE_NUMBER, PAYOR_ID, SERVICETRANSACTION_ID, LAST_NAME, "
                                       "FIRST_NAME, LINE_NO, WRITE_OFF, CLIENT_RESPONSIBILITY) VALUES (?, 81401, 81401, '1', "
                                       "?, ?, ?, '97110', ?, ?, ?, 'LEDGER', 'X', ?, ?, ?)"),
                        {r.ID, QLatin1String(r.Paid), QLatin1String(r.Billed), TheDay.toString(Qt::ISODate), r.Invoice,
                         Payor, r.Service, r.ID, QLatin1String(r.WrittenOff), QLatin1String(r.PatientPart)});
        // The two adjustments belong to the first line and repeat its sums one by one: $10.00
        // under the write-off method and $20.00, with no payment method, for the patient's part.
        // The second line was paid in full and has none.
        Server.Exec(QStringLiteral("INSERT INTO REMITTANCE_ADJUSTMENT (REMITTANCE_ID, PAYMENTMETHOD_ID, DESCRIPTION, AMOUNT, "
                                   "REASON_CODE, LINE_NO) VALUES (81411, ?, 'CO 45', '10.00', '45', 1), (81411, 0, 'PR 2', "
                                   "'20.00', '2', 2)"),
                    {Method("WO")});
        // Posts the stored remittance batch. Afterwards the payor owes nothing for Ada: of $80.00,
        // $50.00 is paid, $10.00 written off and $20.00 moved to a new line of hers. She then owes
        // $15.00 + $20.00 = $35.00 on her lines, and $10.00 once her unapplied $25.00 is taken
        // off.
        Call(Op, "EDI835_RemittanceByClient", {81401, QStringLiteral("LEDGER1"), QStringLiteral("N"), 1});

        // The day's book: A completed, B came late.
        for (const auto &[id, client, incident, provider, status] :
             {std::tuple{81501, ClientA, IncidentA, 221, "C"}, std::tuple{81502, ClientB, IncidentB, 222, "L"}})
            Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (ID, LOCATION_ID, RESOURCE_ID, CLIENT_ID, INCIDENT_ID, "
                                       "APPOINTMENT_DATE, START_TIME, DURATION, STATUS) SELECT ?, 1, MIN(ID), ?, ?, ?, 600, 30, ? "
                                       "FROM RESOURCE WHERE PROVIDER_ID = ?"),
                        {id, client, incident, TheDay.toString(Qt::ISODate), QLatin1String(status), provider});
        // The last step, so that the book holds the payments, the write-off and the transfer the
        // 835 has just posted.
        Book.Load(Server);
    }

    // ---------------------------------------------------------------- reading reports

    std::unique_ptr<TDataSet> Open(const QString &AService, const char *AFunc, const QVariantMap &AParams)
    {
        // keys() and values() of one QMap come in the same order, so names and values stay paired.
        // A query that does not open is reported here, with the function's name, and the caller
        // still has to deal with a null pointer.
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(AService, QLatin1String(AFunc), AParams.keys(), AParams.values()));
        EXPECT_TRUE(ds && ds->Active()) << AFunc;
        return ds;
    }
    // Every row of a report as field maps.
    QList<QVariantMap> Rows(const QString &AService, const char *AFunc, const QVariantMap &AParams)
    {
        // Copies the rows out, so the dataset can be closed before the figures are worked out. A
        // NULL field is stored as an invalid QVariant, the same value a lookup of a missing field
        // returns.
        QList<QVariantMap> rows;
        const std::unique_ptr<TDataSet> ds = Open(AService, AFunc, AParams);
        if (!ds)
            return rows;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QVariantMap row;
            for (int i = 0; i < ds->FieldCount(); ++i) {
                const TField *f = ds->Fields().Fields(i);
                row.insert(f->FieldName(), f->IsNull() ? QVariant() : f->AsVariant());
            }
            rows << row;
        }
        return rows;
    }
    static Currency M(const QVariantMap &ARow, const char *AField) { return VarToCurrency(ARow.value(QLatin1String(AField))); }
    // Without a pick, the empty std::function tests false and each row is added. A field that is
    // not in the rows cannot be told from a NULL one here, so names must match the report's
    // columns exactly.
    static Currency Total(const QList<QVariantMap> &ARows, const char *AField,
                          const std::function<bool(const QVariantMap &)> &APick = {})
    {
        Currency sum;
        for (const QVariantMap &r : ARows)
            if (!APick || APick(r))
                sum += M(r, AField);
        return sum;
    }
    // Only records the pair. Nothing is compared until ExpectFigures() runs, so one run of a test
    // can report the mismatches of different reports together.
    void Figure(const QString &AName, const Currency &AReport, const Currency &ALedger)
    {
        Figures << TFigure{AName, AReport, ALedger};
    }
    // EXPECT does not stop at the first difference, so the output lists each figure that
    // disagrees, with its name and both amounts. A test that records figures must call this at its
    // end.
    void ExpectFigures()
    {
        for (const TFigure &f : std::as_const(Figures))
            EXPECT_EQ(f.Report, f.Ledger) << qPrintable(f.Name) << ": the report says " << qPrintable(f.Report.ToString())
                                          << ", the ledger " << qPrintable(f.Ledger.ToString());
    }

    // The live lines of the clinic's services of the day.
    QList<TBook::TLine> DayLines() const
    {
        // The live lines of this clinic dated TheDay: the four of the committed batch and the
        // $20.00 line the 835 opened for Ada's service. The deleted line and the open batch's line
        // are not live.
        return Book.LiveLines([&](const TBook::TLine &l) { return l.Division == Division && l.ServiceDate == TheDay; });
    }
    QVariantMap RevenueParams() const { return RevenueReportParams(TheDay, Division); }
    QVariantMap JournalParams() const
    {
        // "%" matches any text as an SQL pattern, so payments are not narrowed by their
        // description. The ids set to -1 below leave their filters open; the division is what
        // limits the journal to this clinic.
        QVariantMap p{{"StartDate", TheDay}, {"EndDate", TheDay}, {"DateType", 1}, {"StartFrom", TheDay},
                      {"EndTo", TheDay}, {"PayorRange", 3}, {"PaymentMethodStyleID", 3}, {"ShowDeletedPayments", "N"},
                      {"ShowUserAndStamp", "N"}, {"ShowReversalsOnly", "N"}, {"PaymentDesc", "%"},
                      {"DivisionID", Division}, {"ActionID", 30050}, {"SecurityUserID", 1}};
        for (const char *id : {"PayorID", "ClientID", "LedgerAccountID", "PaymentMethodID", "ProviderID",
                               "CollectionStatusID", "LocationID", "NetworkID", "ZoneID", "UserID"})
            p.insert(QLatin1String(id), -1);
        return p;
    }
    // One report serves two summaries. ExcludeAdjustments is 'N' for the daily reconciliation,
    // where Ben's $5.00 write-off counts as collected, and 'Y' for the operations summary, where
    // it does not.
    QVariantMap AttendanceParams(bool AExcludeAdjustments) const
    {
        return {{"StartDate", TheDay}, {"EndDate", TheDay}, {"DateType", 2},
                {"ExcludeAdjustments", AExcludeAdjustments ? "Y" : "N"}, {"IncludeRoomEquip", "N"},
                {"IncludeProducts", "Y"}, {"UsePredictiveValues", "N"}, {"RebookNotCancel", "N"}, {"ProviderID", -1},
                {"DivisionID", Division}, {"LocationID", -1}, {"ZoneID", -1}, {"ActionID", 30260}, {"UserID", 1}};
    }
    // Parameters shared by several reports over the one day. The action id differs from report to
    // report, so the caller gives it, and tests add further parameters to the copy they get.
    QVariantMap Common(int AAction) const
    {
        return {{"StartDate", TheDay}, {"EndDate", TheDay}, {"ProviderID", -1}, {"DivisionID", Division},
                {"LocationID", -1},    {"ZoneID", -1},      {"ActionID", AAction}, {"UserID", 1}};
    }

    // ---------------------------------------------------------------- the figures

    void RevenueFigures()
    {
        // Splits the day's charges by who owes them. The clients' side is Ada's $45.00 and $20.00
        // and Ben's $15.00, $80.00 together; the payors' side is $60.00 for each of them, $120.00.
        // The whole is $200.00, with the moved $20.00 counted once.
        const QList<TBook::TLine> lines = DayLines();
        const auto clientSide = [](const TBook::TLine &l) { return l.Party == l.Client; };
        const auto charged = [&](const TBook::TLine &l) { return Book.Charged(l.Fee); };
        const Currency clients = Book.Sum(lines, [&](const TBook::TLine &l) { return clientSide(l) ? charged(l) : Currency(); });
        const Currency payors = Book.Sum(lines, [&](const TBook::TLine &l) { return clientSide(l) ? Currency() : charged(l); });
        const QList<QVariantMap> rows = Rows(Report, "RevenueByClient", RevenueParams());
        // Each row is compared with the line it names. A row for a line the tables do not hold
        // would be set beside zero, and a missing row shows up in the count of lines below.
        for (const QVariantMap &r : rows)
            Figure(QStringLiteral("revenue: charge line %1").arg(r.value("RECORD_ID").toInt()), M(r, "AMOUNT"),
                   Book.Charged(r.value("RECORD_ID").toInt()));
        Figure("revenue: lines", Currency(int(rows.size())), Currency(int(lines.size())));
        const auto ofType = [](const char *AType) {
            return [AType](const QVariantMap &r) { return r.value("PAYOR_TYPE").toString() == QLatin1String(AType); };
        };
        Figure("revenue: clients' charges", Total(rows, "AMOUNT", ofType("PT")), clients);
        Figure("revenue: payors' charges", Total(rows, "AMOUNT", ofType("PA")), payors);
        // The same report is read twice with the same parameters, once under the name of each
        // summary, so a failure says which figures of both are affected.
        for (const char *summary : {"daily reconciliation", "operations summary"}) {
            const QList<QVariantMap> fees = Rows(Report, "RevenueSummary",
                                                 {{"StartDate", TheDay}, {"EndDate", TheDay}, {"ProviderID", -1},
                                                  {"DivisionID", Division}, {"IncludeProducts", "Y"},
                                                  {"UsePredictiveValues", "N"}, {"UseActualFeeCode", "Y"},
                                                  {"LocationID", -1}, {"ZoneID", -1}, {"ActionID", 30070}, {"UserID", 1}});
            const QString name = QLatin1String(summary);
            // The clients' and payors' totals stand beside the fee rows, so they are taken from
            // the first row and not added up. A report with no rows reads as zero.
            Figure(name + ": revenue summary, clients", fees.isEmpty() ? Currency() : M(fees.first(), "TOTAL_CLIENTAMOUNT"), clients);
            Figure(name + ": revenue summary, payors", fees.isEmpty() ? Currency() : M(fees.first(), "TOTAL_PAYORAMOUNT"), payors);
            Figure(name + ": revenue summary, by fee", Total(fees, "AMOUNT"), clients + payors);
        }
    }

    void AttendanceFigures()
    {
        // The flag changes one expected figure, what was collected. Revenue and attendance must
        // come out the same for both summaries.
        for (const bool exclude : {false, true}) {
            const QString name = exclude ? QStringLiteral("operations summary") : QStringLiteral("daily reconciliation");
            const QList<QVariantMap> rows = Rows(Report, "ProviderAttnSummary", AttendanceParams(exclude));
            for (const int provider : {221, 222}) {
                // The report names providers by text, so its row is found by the last name read
                // from CONTACT. If none matches, the row stays empty and its fields count as
                // missing.
                const QString who = Server.Scalar(QStringLiteral("SELECT LAST_NAME FROM CONTACT WHERE ID = ?"), {provider}).toString();
                QVariantMap row;
                for (const QVariantMap &r : rows)
                    if (r.value("PROVIDER_NAME").toString().startsWith(who))
                        row = r;
                // Lines of the provider on any date of service, because money is collected on the
                // day it is paid, whatever day the service was given. The revenue figure below
                // narrows the same lines to TheDay.
                const QList<TBook::TLine> own =
                    Book.LiveLines([&](const TBook::TLine &l) { return l.Division == Division && l.Provider == provider; });
                // Payments applied to one of the provider's lines. Unapplied money has Fee 0,
                // matches no line and so belongs to no provider: Ada's $25.00 is in neither
                // figure.
                Currency collected;
                for (const TBook::TPaid &p : Book.Payments)
                    if (p.Live && p.Date == TheDay && (!exclude || !p.WriteOff) &&
                        std::any_of(own.begin(), own.end(), [&](const TBook::TLine &l) { return l.Fee == p.Fee; }))
                        collected += p.Amount;
                Figure(QStringLiteral("%1: %2 revenue").arg(name, who), M(row, "REVENUE_AMOUNT"),
                       Book.Sum(own, [&](const TBook::TLine &l) { return l.ServiceDate == TheDay ? Book.Charged(l.Fee) : Currency(); }));
                Figure(QStringLiteral("%1: %2 collected").arg(name, who), M(row, "COLLECTED_AMOUNT"), collected);
                // The expected count is read straight from the appointments. The statuses accepted
                // include 'C' for Ada and 'L' for Ben, so a late client counts as attended, and
                // the lower bound on the id leaves out the demo data's appointments below it.
                Figure(QStringLiteral("%1: %2 attended").arg(name, who), Currency(row.value("ATTEND_NUMBER").toInt()),
                       Currency(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT A JOIN RESOURCE R ON R.ID = "
                                                             "A.RESOURCE_ID WHERE R.PROVIDER_ID = ? AND A.APPOINTMENT_DATE = ? "
                                                             "AND A.STATUS IN ('A', 'C', 'L') AND A.ID >= 81501"),
                                              {provider, TheDay.toString(Qt::ISODate)})
                                    .toInt()));
            }
        }
        const QList<QVariantMap> balances = Rows(Report, "ClientsWithBalance", Common(30260));
        for (const auto &[client, incident] : {std::pair{ClientA, IncidentA}, std::pair{ClientB, IncidentB}}) {
            // The client's own lines, less the money the client paid and did not apply: Ada $35.00
            // - $25.00 = $10.00, Ben $10.00. The captures copy the two names because a lambda
            // cannot capture a structured binding directly before C++20.
            Currency owed = Book.Sum(Book.LiveLines([client = client, incident = incident](const TBook::TLine &l) {
                                         return l.Incident == incident && l.Party == client;
                                     }),
                                     [&](const TBook::TLine &l) { return Book.Due(l.Fee); });
            owed -= Book.IncidentUnapplied(incident, client, true);
            // The report lists clients who owe. One whose account is even or in credit should be
            // missing, so the sum of the rows is zero and the expected figure is held at zero too.
            Figure(QStringLiteral("daily reconciliation: client %1 has a balance of").arg(client),
                   Total(balances, "BALANCE_DUE",
                         [client = client](const QVariantMap &r) { return r.value("CLIENT_ID").toInt() == client; }),
                   owed > Currency() ? owed : Currency());
        }
    }

    // The clinic's live payment headers of the day, one amount each.
    QMap<int, const TBook::TPaid *> DayHeaders() const
    {
        // Keyed by header, so a payment split over several charge lines is one entry with its
        // whole amount. The pointers lead into Book.Payments and stay good as long as that list is
        // not changed.
        QMap<int, const TBook::TPaid *> headers;
        for (const TBook::TPaid &p : Book.Payments)
            if (p.Live && p.Date == TheDay && (p.Incident == IncidentA || p.Incident == IncidentB))
                headers.insert(p.Header, &p);
        return headers;
    }

    void JournalFigures()
    {
        // The journal works in whole payments, so its figures are built from header amounts and
        // not from the applied parts. Money goes to payments and write-offs to adjustments; the
        // two together are the journal's total.
        const QMap<int, const TBook::TPaid *> headers = DayHeaders();
        Currency all, payments, adjustments;
        for (const TBook::TPaid *h : headers) {
            all += h->HeaderAmount;
            (h->WriteOff ? adjustments : payments) += h->HeaderAmount;
        }
        const QList<QVariantMap> journal = Rows(Report, "PaymentJournal", JournalParams());
        Figure("payment journal: entries", Currency(int(journal.size())), Currency(int(headers.size())));
        Figure("payment journal: total", Total(journal, "AMOUNT"), all);
        for (const char *summary : {"daily reconciliation", "operations summary"}) {
            const QList<QVariantMap> byMethod = Rows(Report, "PaymentJournalSummaryByMethod", JournalParams());
            Figure(QLatin1String(summary) + QStringLiteral(": payments by method"), Total(byMethod, "PAYMENT_AMOUNT"), payments);
            Figure(QLatin1String(summary) + QStringLiteral(": adjustments by method"), Total(byMethod, "ADJUSTMENT_AMOUNT"),
                   adjustments);
        }
        // With deleted payments shown, the journal should have one entry more, Ben's voided
        // cheque. His waiting payment must not appear in this form either.
        QVariantMap deleted = JournalParams();
        deleted.insert("ShowDeletedPayments", "Y");
        deleted.insert("ShowUserAndStamp", "Y");
        const QList<QVariantMap> withDeleted = Rows(Report, "PaymentJournal", deleted);
        Figure("payment journal with deleted payments: entries", Currency(int(withDeleted.size())),
               Currency(int(headers.size()) + 1));
        // Rows with FLAG 1 are the ones that count, and the voided one carries 0. Showing it must
        // therefore leave the counted total as it was.
        Figure("payment journal with deleted payments: counted", Total(withDeleted, "AMOUNT", [](const QVariantMap &r) {
                   return r.value("FLAG").toInt() == 1;
               }),
               all);
    }

    void UnbilledAndAgingFigures()
    {
        // As of the day: B's own share was billed the day after.
        const Currency unbilled = Book.Sum(
            Book.LiveLines([&](const TBook::TLine &l) { return l.Division == Division && l.ServiceDate <= TheDay; }),
            [&](const TBook::TLine &l) { return Book.IsBilled(l.Fee, TheDay) ? Currency() : Book.Charged(l.Fee, TheDay); });
        // As of TheDay this comes to $35.00: the $20.00 moved to Ada, which no invoice holds, and
        // Ben's $15.00, invoiced a day later.
        const QList<QVariantMap> byDivision =
            Rows(Report, "UnbilledServicesByDivision",
                 {{"AsOfDate", TheDay}, {"UsePredictiveValues", "N"}, {"DivisionID", Division}, {"LocationID", -1},
                  {"ZoneID", -1}, {"ActionID", 30090}, {"UserID", 1}});
        Figure("operations summary: unbilled as of the day", Total(byDivision, "AMOUNT"), unbilled);

        // The aging: what the invoices dated up to the day owed then, and the
        // money of the day's headers not applied.
        Currency owed;
        // Remembers which invoices were already added. The inner loop takes an invoice whole, so
        // without this set one with several lines would be added once per line.
        QSet<int> invoices;
        for (const TBook::TBill &b : Book.Bills)
            if (b.Date <= TheDay && Book.Lines.value(b.Fee).Division == Division && !invoices.contains(b.Invoice)) {
                invoices.insert(b.Invoice);
                for (const TBook::TBill &line : Book.Bills)
                    if (line.Invoice == b.Invoice)
                        owed += Book.Due(line.Fee, TheDay);
            }
        const QList<QVariantMap> aging =
            Rows(Report, "AgingSummary",
                 {{"EndDate", TheDay}, {"DateType", 1}, {"DivisionID", Division}, {"LocationID", -1}, {"ZoneID", -1},
                  {"ActionID", 30010}, {"UserID", 1}, {"UsePredictiveValues", "N"}});
        // The sum over the age buckets is compared, so this figure checks the amount owed and not
        // the bucket it falls into.
        Currency aged;
        for (const char *bucket : {"AMOUNT0", "AMOUNT1", "AMOUNT2", "AMOUNT3", "AMOUNT4"})
            aged += Total(aging, bucket);
        Figure("operations summary: receivables as of the day", aged, owed);
        Figure("operations summary: unapplied money", Total(aging, "UNAPPLIED_AMOUNT"),
               Book.Unapplied([&](const TBook::TPaid &p) { return p.Date <= TheDay && (p.Incident == IncidentA || p.Incident == IncidentB); }));
    }

    void ReceivableFigures()
    {
        // The batches function must run first. It fills the queue under this id and says how many
        // batches there are; the report then reads the same queue batch by batch. An empty answer
        // means no batches and no rows.
        const QVariantMap batch{{"QueueID", 81601}, {"AsOfDate", TheDay}, {"DateType", 1}, {"ReportType", 1},
                                {"DivisionID", Division}, {"ActionID", 30010}, {"UserID", 1}};
        const QList<QVariantMap> total = Rows(Report, "ARBatches", batch);
        const int batches = total.isEmpty() ? 0 : total.first().value("TOTAL_BATCHES").toInt();
        QList<QVariantMap> rows;
        for (int b = 1; b <= batches; ++b)
            rows += Rows(Report, "AccountsReceivableByInvoice", {{"QueueID", 81601}, {"BatchID", b}, {"TotalBatches", batches}});
        for (const QVariantMap &r : rows) {
            const int number = r.value("INVOICE_NUMBER").toInt();
            // Adds up the invoice's lines by its number. The invoiced amount is the one stored on
            // the invoice lines, while what is due starts from the charge less its transfers, so
            // invoiced less paid need not equal due when part of a line was moved to another
            // payer.
            Currency invoiced, paid, due;
            for (const TBook::TBill &b : Book.Bills)
                if (b.Number == number) {
                    invoiced += b.Amount;
                    paid += Book.Applied(b.Fee, true, true, TheDay);
                    due += Book.Due(b.Fee, TheDay);
                }
            const QString name = QStringLiteral("A/R by invoice: invoice %1 ").arg(number);
            Figure(name + QStringLiteral("invoiced"), M(r, "INVOICED_AMOUNT"), invoiced);
            Figure(name + QStringLiteral("paid"), M(r, "PAID_AMOUNT"), paid);
            Figure(name + QStringLiteral("due"), M(r, "TOTAL_DUE"), due);
        }
        // The invoices of the day that still owe: A's client invoice and the payor's of A are settled or not by the 835.
        int owing = 0;
        // Counts the invoices of this day that should be listed: dated up to TheDay and with
        // something left to pay. Ben's own invoice is dated later and drops out whatever it owes.
        // The lines of one invoice share its date, so it does not matter which of them sets the
        // flag.
        for (const int number : Invoice) {
            Currency due;
            bool dated = false;
            for (const TBook::TBill &b : Book.Bills)
                if (b.Number == number) {
                    due += Book.Due(b.Fee, TheDay);
                    dated = b.Date <= TheDay;
                }
            owing += dated && due != Currency() ? 1 : 0;
        }
        Figure("A/R by invoice: invoices", Currency(int(rows.size())), Currency(owing));
    }

    void UnpaidAndApplicationFigures()
    {
        QVariantMap unpaid{{"StartDate", TheDay}, {"EndDate", TheDay}, {"DateType", 1}, {"ReportType", 1},
                           {"DivisionID", Division}, {"ActionID", 30020}, {"UserID", 1}};
        const QList<QVariantMap> rows = Rows(Report, "UnpaidServices", unpaid);
        // Per client and payer (the client itself without a payor named).
        QMap<std::pair<int, int>, QList<TBook::TLine>> owing;
        // Groups the lines that still owe by client and payer, with 0 for the client, as the
        // report gives its PAYOR_ID. Of the day's five lines three remain: Ada's $15.00 and $20.00
        // under one key, and Ben's $10.00.
        for (const TBook::TLine &l : DayLines())
            if (Book.Due(l.Fee) != Currency())
                owing[{l.Client, l.Party == l.Client ? 0 : l.Party}] << l;
        // The start value is a qsizetype because accumulate takes its sum type from it, and the
        // sizes added to it are of that type.
        Figure("unpaid services: lines", Currency(int(rows.size())), Currency(int(std::accumulate(
            owing.cbegin(), owing.cend(), qsizetype(0), [](qsizetype n, const QList<TBook::TLine> &ls) { return n + ls.size(); }))));
        for (auto it = owing.cbegin(); it != owing.cend(); ++it) {
            const auto mine = [&](const QVariantMap &r) {
                return r.value("CLIENT_ID").toInt() == it.key().first && r.value("PAYOR_ID").toInt() == it.key().second;
            };
            const bool client = it.key().second == 0;
            const QString name = QStringLiteral("unpaid services: client %1, payer %2 ").arg(it.key().first).arg(it.key().second);
            Figure(name + QStringLiteral("charged"), Total(rows, "TOTAL_AMOUNT", mine),
                   Book.Sum(it.value(), [&](const TBook::TLine &l) { return Book.Charged(l.Fee); }));
            Figure(name + QStringLiteral("owed"), Total(rows, "CURRENT_BALANCE", mine),
                   Book.Sum(it.value(), [&](const TBook::TLine &l) { return Book.Due(l.Fee); }));
            // The client's column holds payments and write-offs together, while a payor's
            // write-offs have a column of their own. That is why the last argument is the client
            // flag: Ben's $5.00 write-off is expected in CLIENT_PAID.
            Figure(name + QStringLiteral("paid"), Total(rows, client ? "CLIENT_PAID" : "PAYOR_PAID", mine),
                   Book.Sum(it.value(), [&](const TBook::TLine &l) { return Book.Applied(l.Fee, true, client); }));
            if (!client)
                Figure(name + QStringLiteral("written off"), Total(rows, "PAYOR_ADJUSTMENT", mine),
                       Book.Sum(it.value(), [&](const TBook::TLine &l) { return Book.Applied(l.Fee, false, true); }));
        }

        const QList<QVariantMap> applied =
            Rows(Report, "PaymentApplication",
                 {{"StartDate", TheDay}, {"EndDate", TheDay}, {"DateType", 1}, {"IncludeUnappliedPayments", "Y"},
                  {"IncludeAdjustments", "Y"}, {"PayorRange", 3}, {"DivisionID", Division}, {"ActionID", 30060},
                  {"SecurityUserID", 1}, {"UserID", -1}});
        Currency money;
        int lines = 0;
        // The report shows one row per applied line and one for money not applied. A row with
        // neither a charge line nor an amount is passed over, so it must not be counted here.
        for (const TBook::TPaid &p : Book.Payments)
            if (p.Live && p.Date == TheDay && (p.Incident == IncidentA || p.Incident == IncidentB) &&
                (p.Fee > 0 || p.Amount != Currency())) {
                money += p.Amount;
                ++lines;
            }
        Figure("payment application: lines", Currency(int(applied.size())), Currency(lines));
        Figure("payment application: applied and unapplied", Total(applied, "AMOUNT"), money);
        // A row applied to a service names the payer's line of it.
        for (const QVariantMap &r : applied)
            for (const TBook::TLine &l : DayLines())
                if (l.Service == r.value("SERVICETRANSACTION_ID").toInt() && l.Party == r.value("PAYOR_ID").toInt()) {
                    const QString name = QStringLiteral("payment application: %1 on line %2 ")
                                             .arg(r.value("PAYMENT_DESCRIPTION").toString())
                                             .arg(l.Fee);
                    // Both amounts are those of the whole charge line and not of this one payment.
                    // The payor's $50.00 on Ada's service should stand beside $60.00 charged and
                    // $0.00 owed, the $10.00 write-off included.
                    Figure(name + QStringLiteral("charged"), M(r, "FEE_AMOUNT"), Book.Charged(l.Fee));
                    Figure(name + QStringLiteral("owed"), M(r, "DISCREP_AMOUNT"), Book.Due(l.Fee));
                }
    }

    void StatementFigures()
    {
        // The two clients are handed over as a queue, and the report is told its id. A statement
        // run uses the queue up, so a further run would need a new one.
        const int queue =
            Client->CallFunc(Op, QStringLiteral("BeginQueue"), {QStringLiteral("%1,%2").arg(ClientA).arg(ClientB)}).toInt();
        const QList<QVariantMap> rows =
            Rows(Report, "AccountStatements",
                 {{"StatementType", 1}, {"CrossIncident", "N"}, {"StartDate", TheDay}, {"EndDate", TheDay},
                  {"IncidentID", -1}, {"ClientQueueID", queue}, {"LocationType", "B"}, {"ActionID", 31010}, {"UserID", 1}});
        for (const int client : {ClientA, ClientB}) {
            const QList<TBook::TLine> lines = Book.LiveLines([&](const TBook::TLine &l) {
                return l.Client == client && l.ServiceDate == TheDay;
            });
            const auto own = [&](const TBook::TLine &l) { return l.Party == client; };
            // Rows of group 1 are the services. Sums over a statement's columns are limited to
            // them, so that rows of other groups are not added in.
            const auto services = [&](const QVariantMap &r) {
                return r.value("CLIENT_ID").toInt() == client && r.value("GROUP_ID").toInt() == 1;
            };
            // The statement's totals stand beside its rows, so they are read from the client's
            // first row. Adding them up over the rows would multiply them.
            QVariantMap first;
            for (const QVariantMap &r : rows)
                if (r.value("CLIENT_ID").toInt() == client && first.isEmpty())
                    first = r;
            // For Ada the expected figures are $125.00 charged, $65.00 of it her part, $35.00 of
            // that still owed and $25.00 unapplied, which leaves $10.00 due. The aged balance is
            // the $35.00, before the unapplied money is taken off.
            const Currency balance = Book.Sum(lines, [&](const TBook::TLine &l) { return own(l) ? Book.Due(l.Fee) : Currency(); });
            const Currency unapplied = Book.Unapplied([&](const TBook::TPaid &p) { return p.Client == client && p.Party == client; });
            const QString name = QStringLiteral("account statement of client %1: ").arg(client);
            Figure(name + QStringLiteral("charges"), Total(rows, "TOTAL_AMOUNT", services),
                   Book.Sum(lines, [&](const TBook::TLine &l) { return Book.Charged(l.Fee); }));
            Figure(name + QStringLiteral("total charges"), M(first, "TOTAL_TREATMENTCOST"),
                   Book.Sum(lines, [&](const TBook::TLine &l) { return Book.Charged(l.Fee); }));
            Figure(name + QStringLiteral("client's part"), Total(rows, "YOUR_PORTION", services),
                   Book.Sum(lines, [&](const TBook::TLine &l) { return own(l) ? Book.Charged(l.Fee) : Currency(); }));
            // Payments by both payers, without write-offs: the payor's $50.00 and Ada's $30.00 for
            // her, $60.00 for Ben.
            Figure(name + QStringLiteral("payments"), M(first, "TOTAL_PAYMENTS"),
                   Book.Sum(lines, [&](const TBook::TLine &l) { return Book.Applied(l.Fee, true, false); }));
            Figure(name + QStringLiteral("client's balance, aged"),
                   M(first, "AMOUNT0") + M(first, "AMOUNT1") + M(first, "AMOUNT2") + M(first, "AMOUNT3"), balance);
            Figure(name + QStringLiteral("unapplied"), M(first, "TOTAL_UNAPPLIED"), unapplied);
            Figure(name + QStringLiteral("due"), M(first, "DUE_AMOUNT"), balance - unapplied);
        }
    }

    // The incident's live lines; AClientSide: only the client's (1), the payors' (0), all (-1).
    QList<TBook::TLine> IncidentLines(int AIncident, int AClientSide = -1) const
    {
        // The inner comparison is true for a client's line when 1 is asked for and for a payor's
        // line when 0 is. A negative value passes before it is reached and so takes both sides.
        return Book.LiveLines([&](const TBook::TLine &l) {
            return l.Incident == AIncident && (AClientSide < 0 || (l.Party == l.Client) == (AClientSide == 1));
        });
    }
    // An account view marks its totals row with type 10. When there is none, an empty map comes
    // back and its figures read as missing, which shows up in the comparison.
    QVariantMap Totals(const char *AFunc, const QVariantMap &AParams)
    {
        for (const QVariantMap &r : Rows(Op, AFunc, AParams))
            if (r.value("TRANSACTION_TYPE").toInt() == 10)
                return r;
        return {};
    }

    void AccountViewFigures()
    {
        // No cut-off day is given here, so invoices dated today count. For Ada's incident: $125.00
        // charged, $105.00 billed, $80.00 paid, $10.00 written off, $35.00 due and $25.00
        // unapplied. For Ben's: $75.00 charged and billed, $60.00 paid, $5.00 written off and
        // $10.00 due.
        for (const auto &[incident, client] : {std::pair{IncidentA, ClientA}, std::pair{IncidentB, ClientB}}) {
            const QList<TBook::TLine> lines = IncidentLines(incident);
            const auto sum = [&](const QList<TBook::TLine> &ALines, const std::function<Currency(int)> &AFigure) {
                return Book.Sum(ALines, [&](const TBook::TLine &l) { return AFigure(l.Fee); });
            };
            const Currency charged = sum(lines, [&](int f) { return Book.Charged(f); });
            const Currency billed = sum(lines, [&](int f) { return Book.Billed(f); });
            const Currency paid = sum(lines, [&](int f) { return Book.Applied(f, true, false); });
            const Currency writtenOff = sum(lines, [&](int f) { return Book.Applied(f, false, true); });
            const Currency due = sum(lines, [&](int f) { return Book.Due(f); });
            const Currency unapplied = Book.IncidentUnapplied(incident, client);
            const QString name = QStringLiteral("incident %1 ").arg(incident);

            // The summary, per side.
            const QList<QVariantMap> summary = Rows(Op, "INCIDENT_ACCOUNTSUMMARY", {{"ClientID", client}, {"IncidentID", incident}});
            // The client's row has contact type PT and whatever is not PT is taken as the
            // insurers'. The expected lines are split the same way, by whether the client is the
            // payer.
            for (const int clientSide : {1, 0}) {
                QVariantMap row;
                for (const QVariantMap &r : summary)
                    if ((r.value("CONTACT_TYPE").toString() == QLatin1String("PT")) == (clientSide == 1))
                        row = r;
                const QList<TBook::TLine> side = IncidentLines(incident, clientSide);
                const QString view = name + (clientSide ? QStringLiteral("summary, client: ") : QStringLiteral("summary, insurers: "));
                // Splits the unapplied money by who paid it, so that each side's balance is
                // lowered by its own money. Ada's $25.00 lowers the client's side from $35.00 to
                // $10.00 and leaves the insurers' alone.
                const Currency sideUnapplied = Book.Unapplied([&, incident = incident, client = client](const TBook::TPaid &p) {
                    return (p.Incident == incident || (p.Incident <= 0 && p.Client == client)) && (p.Party == client) == (clientSide == 1);
                });
                Figure(view + QStringLiteral("charged"), M(row, "TOTAL_CHARGED"), sum(side, [&](int f) { return Book.Charged(f); }));
                Figure(view + QStringLiteral("billed"), M(row, "TOTAL_BILLED"), sum(side, [&](int f) { return Book.Billed(f); }));
                Figure(view + QStringLiteral("unbilled"), M(row, "TOTAL_UNBILLED"),
                       sum(side, [&](int f) { return Book.Charged(f) - Book.Billed(f); }));
                Figure(view + QStringLiteral("paid"), M(row, "TOTAL_PAID"), sum(side, [&](int f) { return Book.Applied(f, true, false); }));
                Figure(view + QStringLiteral("written off"), M(row, "TOTAL_ADJUSTMENTS"),
                       sum(side, [&](int f) { return Book.Applied(f, false, true); }));
                Figure(view + QStringLiteral("unapplied"), M(row, "TOTAL_OVERPAYMENTS"), sideUnapplied);
                Figure(view + QStringLiteral("balance"), M(row, "BALANCE"), sum(side, [&](int f) { return Book.Due(f); }) - sideUnapplied);
            }

            // By service: the services' sums and the unapplied money.
            const QVariantMap byService = Totals("IncidentTransactions", {{"IncidentID", incident}, {"Actived", "X"}, {"UserID", 1}});
            Figure(name + QStringLiteral("by service: charged"), M(byService, "CHARGED"), charged);
            Figure(name + QStringLiteral("by service: billed"), M(byService, "BILLED"), billed);
            // This view counts unapplied money as paid. For Ada's incident that is $80.00 + $25.00
            // = $105.00, and $125.00 - $105.00 - $10.00 written off gives the $10.00 owed.
            Figure(name + QStringLiteral("by service: paid"), M(byService, "PAID"), paid + unapplied);
            Figure(name + QStringLiteral("by service: written off"), M(byService, "ADJ"), writtenOff);
            Figure(name + QStringLiteral("by service: owed"), M(byService, "DUE"), due - unapplied);

            // By invoice: the invoices' lines and the unapplied money.
            const QVariantMap byInvoice = Totals("IncidentInvoices", {{"IncidentID", incident}, {"Actived", "X"}, {"UserID", 1}});
            // This view knows nothing of charges without an invoice, so Ada's moved $20.00 is left
            // out of what is paid and owed. Its paid figure takes in write-offs as well: $90.00 on
            // the lines and $25.00 unapplied make $115.00, and $105.00 billed less that is
            // -$10.00.
            const QList<TBook::TLine> invoiced = Book.LiveLines([&, incident = incident](const TBook::TLine &l) {
                return l.Incident == incident && Book.IsBilled(l.Fee);
            });
            Figure(name + QStringLiteral("by invoice: billed"), M(byInvoice, "BILLED"), billed);
            Figure(name + QStringLiteral("by invoice: paid"), M(byInvoice, "PAID"),
                   sum(invoiced, [&](int f) { return Book.Applied(f, true, true); }) + unapplied);
            Figure(name + QStringLiteral("by invoice: owed on the invoices"), M(byInvoice, "DUE"),
                   sum(invoiced, [&](int f) { return Book.Due(f); }) - unapplied);

            // By payment: the incident's charges, the entries' money, what is owed.
            const QVariantMap byPayment = Totals("INCIDENT_PAYMENTS", {{"IncidentID", incident}, {"Options", 0}, {"UserID", 1}});
            // The sum of the incident's live entries: payments, write-offs and unapplied money
            // alike. For Ada's incident $30.00, $25.00, $50.00 and $10.00 make $115.00, and
            // $125.00 charged less that leaves the $10.00 owed.
            Currency held;
            for (const TBook::TPaid &p : Book.Payments)
                if (p.Live && p.Incident == incident)
                    held += p.Amount;
            Figure(name + QStringLiteral("by payment: charged"), M(byPayment, "CHARGED"), charged);
            Figure(name + QStringLiteral("by payment: billed"), M(byPayment, "BILLED"), billed);
            Figure(name + QStringLiteral("by payment: paid"), M(byPayment, "PAID"), held);
            Figure(name + QStringLiteral("by payment: owed"), M(byPayment, "DUE"), due - unapplied);
        }
    }

    // ---------------------------------------------------------------- every money column

    // A read or report function of the registry and its money columns.

    // A parameter valued for the day: the ledger clinic, Ben's incident (his
    // day has every kind of row the ledger leaves out), the function's own
    // action, every other filter open, the period around the day, flags on
    // but those that ask for what the ledger leaves out.
    QVariant ValueOf(const TMoneyFunction &AFunction, const QString &AName)
    {
        // Chooses a value from the parameter's name alone, and the first rule that fits wins, so
        // the order is part of the logic. DateType must meet the TYPE rule before the DATE rule,
        // and ShowDeletedPayments the DELETED rule before the SHOW rule; otherwise one would get a
        // date and the other a 'Y'.
        const QString n = AName.toUpper();
        // Built anew at each call because FTotalBatches changes while the functions run. Exact
        // names are looked up before the general rules, so UserID gets 1 here and not the -1 other
        // names ending in ID receive.
        const QHash<QString, QVariant> fixed{
            {"DIVISIONID", Division}, {"CLIENTID", ClientB},    {"INCIDENTID", IncidentB}, {"PAYORID", -1},
            {"USERID", 1},            {"SECURITYUSERID", 1},    {"BATCHID", 1},
            {"TOTALBATCHES", FTotalBatches},                    {"INVOICE_NO", Invoice.value("B payor")},
            {"SHOWUSERANDSTAMP", "N"}, {"PAYORRANGE", 3},        {"PAYMENTMETHODSTYLEID", 3}, {"PAYMENTDESC", "%"},
            {"ACTIVED", "X"},         {"OPTIONS", 0},           {"STATEMENTTYPE", 1},      {"LOCATIONTYPE", "B"}};
        // A report runs for every client of the clinic, a view for Ben's incident.
        if ((n == QLatin1String("CLIENTID") || n == QLatin1String("INCIDENTID")) &&
            AFunction.Service == QLatin1String("SERVICE_REPORT"))
            return -1;
        if (fixed.contains(n))
            return fixed.value(n);
        // A queue of batches is the batches function's and its pages'; the
        // other reports run without one.
        if (n == QLatin1String("QUEUEID"))
            return AFunction.Func.endsWith(QLatin1String("BATCHES"), Qt::CaseInsensitive) ||
                           Server.DeclaredParameters(AFunction.Service, AFunction.Func).contains(QLatin1String("BATCHID"))
                       ? 81950
                       : -1;
        if (n.endsWith(QLatin1String("TYPE")))
            return 1;
        // A statement run takes its clients from a queue of their own, used up by the run.
        if (n == QLatin1String("CLIENTQUEUEID"))
            return Call(Op, "BeginQueue", {QStringLiteral("%1,%2").arg(ClientA).arg(ClientB)});
        // The clients who fell off: last seen after the first day and before the second.
        if (n == QLatin1String("LASTVISITDATE") || n == QLatin1String("SINCEDATE"))
            return n.startsWith(QLatin1String("LAST")) ? TheDay.addDays(-20) : Today;
        // A report is opened under the first action that grants access to it. When the registry
        // names none, -1 is passed.
        if (n == QLatin1String("ACTIONID")) {
            const std::vector<int> actions = Server.FunctionAccess(AFunction.Service, AFunction.Func).Actions();
            return actions.empty() ? QVariant(-1) : QVariant(actions.front());
        }
        if (n.endsWith(QLatin1String("ID")))
            return -1;
        // Nothing narrowed to a kind of row: no "only", no days overdue.
        if (n.contains(QLatin1String("DELETED")) || n.contains(QLatin1String("VOID")) || n.contains(QLatin1String("REVERSAL")) ||
            n.contains(QLatin1String("ONLY")))
            return QStringLiteral("N");
        // The widest range of days: 0 at its start and 9999 at its end, so that no row is left out
        // for its age.
        if (n.contains(QLatin1String("DAYS")))
            return n.endsWith(QLatin1String("TO")) ? 9999 : 0;
        if (n.startsWith(QLatin1String("NO")) || n == QLatin1String("CROSSINCIDENT"))
            return QStringLiteral("N");
        // Reached after the type and day-count rules. Names that begin a period give the day
        // twenty days before TheDay, the others give today, so the period holds both the services
        // and Ben's later invoice.
        if (n.contains(QLatin1String("DATE")) || n.endsWith(QLatin1String("FROM")) || n.endsWith(QLatin1String("TO")))
            return n.startsWith(QLatin1String("START")) || n.endsWith(QLatin1String("FROM")) || n.startsWith(QLatin1String("SINCE"))
                       ? TheDay.addDays(-20)
                       : Today;
        for (const char *flag : {"INCLUDE", "SHOW", "USE", "IS"})
            if (n.startsWith(QLatin1String(flag)))
                return QStringLiteral("Y");
        // A number for names none of the rules know. If a function refuses it, OpenWith() gives no
        // rows and the function is left out.
        return 1;
    }

    // The function's rows: a report with the parameters it declares, a view
    // (which declares none) with the first set of the account views' it takes.
    std::unique_ptr<TDataSet> OpenMoneyFunction(const TMoneyFunction &AFunction)
    {
        const QStringList declared = Server.DeclaredParameters(AFunction.Service, AFunction.Func);
        // The sets for a view go from the most names to none, and the first one the function
        // accepts is used. A function with declared parameters gets that one set.
        const QList<QStringList> tries =
            !declared.isEmpty() ? QList<QStringList>{declared}
                                : QList<QStringList>{{"ClientID", "IncidentID", "Actived", "UserID", "Options"},
                                                     {"IncidentID", "Actived", "UserID"},
                                                     {"IncidentID", "Options", "UserID"},
                                                     {"ClientID", "IncidentID"},
                                                     {"IncidentID"},
                                                     {"ClientID"},
                                                     {}};
        // A page of batches: after each batches function in turn, with its count.
        if (declared.contains(QLatin1String("BATCHID"))) {
            // A page can be read only after a batches function filled the queue, and nothing says
            // which one belongs to it. Those of the same service are tried one after another until
            // the page opens. The call below relies on a batches function taking no BatchID
            // itself; with one it would come back into this branch.
            for (const QString &key : Server.FunctionKeys())
                if (key.startsWith(AFunction.Service + u'.') && key.endsWith(QLatin1String("BATCHES"))) {
                    const TMoneyFunction batches{AFunction.Service, key.section(u'.', 1), {}};
                    const std::unique_ptr<TDataSet> counted = OpenMoneyFunction(batches);
                    const TField *total = counted ? counted->Fields().FindField(QStringLiteral("TOTAL_BATCHES")) : nullptr;
                    if (!total || counted->Eof())
                        continue;
                    // Set before the page is opened, because ValueOf() hands it over as
                    // TotalBatches. BatchID is fixed at 1, so the first page is what gets
                    // compared.
                    FTotalBatches = total->AsInteger();
                    if (std::unique_ptr<TDataSet> page = OpenWith(AFunction, declared))
                        return page;
                }
            return {};
        }
        for (const QStringList &names : tries)
            if (std::unique_ptr<TDataSet> ds = OpenWith(AFunction, names))
                return ds;
        return {};
    }
    // The function's rows when it answers the parameters ANames, valued for the day.
    std::unique_ptr<TDataSet> OpenWith(const TMoneyFunction &AFunction, const QStringList &ANames)
    {
        // The values are made in the order of the names, since the two lists are matched by
        // position. Making them can itself call the server: a client queue is opened anew for each
        // attempt.
        QVariantList values;
        for (const QString &name : ANames)
            values << ValueOf(AFunction, name);
        std::unique_ptr<TDataSet> ds;
        try {
            ds.reset(Client->OpenQuery(AFunction.Service, AFunction.Func, ANames, values));
        } catch (const std::exception &) {
            return {}; // refused: left out of both runs alike
        }
        return ds && ds->Active() ? std::move(ds) : nullptr;
    }

    // Holds the count of the batches function run last, for the page that follows. It starts at 1
    // for functions asking for TotalBatches before one has run.
    int FTotalBatches = 1;

    // Each function's money columns summed over its rows; a function that
    // refuses every set of arguments is left out of both runs alike.
    using TColumnSums = QMap<QString, Currency>;
    QMap<QString, TColumnSums> RunAll(const QList<TMoneyFunction> &AFunctions)
    {
        QMap<QString, TColumnSums> sums;
        // Three times: a report declares its parameters at its first run, and
        // a batched report reads the queue its batches function fills.
        for (int pass = 0; pass < 3; ++pass)
            for (const TMoneyFunction &f : AFunctions) {
                // The function is opened in each pass for what that does on the server; sums are
                // taken in the third pass alone.
                const std::unique_ptr<TDataSet> ds = OpenMoneyFunction(f);
                if (!ds || pass < 2)
                    continue;
                // Creates the entry even when the function returned no rows, so it counts as one
                // that answered. Columns the dataset does not have are passed over.
                TColumnSums &row = sums[f.Service + u'.' + f.Func];
                for (ds->First(); !ds->Eof(); ds->Next())
                    for (const QString &column : f.Columns)
                        if (const TField *field = ds->Fields().FindField(column))
                            row[column] += VarToCurrency(field->AsVariant());
            }
        return sums;
    }

    // The day as the ledger counts it, in plain rows: what it leaves out
    // (voided and waiting payments, deleted lines, services of open batches)
    // gone, and each transfer folded into the line it left, its target kept.
    void FoldTheLedger()
    {
        Server.Run([](QSqlDatabase &db) {
            // Adds up what left each line before anything is deleted, since the transfers
            // themselves go first in the statements below. A line with two transfers is lowered by
            // their sum.
            QMap<int, Currency> moved;
            QSqlQuery q = SQLExec(db, QStringLiteral("SELECT TRANSACTIONFEE_ID, AMOUNT FROM BALANCE_TRANSFER WHERE "
                                                     "COALESCE(DELETED, 'N') <> 'Y'"));
            while (q.next())
                moved[q.value(0).toInt()] += VarToCurrency(q.value(1));
            // The payor's $80.00 line becomes a plain $60.00 one. The target needs no change
            // because its own row already holds the moved amount. A NULL column is left NULL
            // instead of becoming a negative number.
            for (auto it = moved.cbegin(); it != moved.cend(); ++it)
                for (const char *column : {"AMOUNT", "PREDICTIVE_AMOUNT"})
                    SQLExec(db, QStringLiteral("UPDATE TRANSACTION_FEE SET %1 = ? WHERE ID = ? AND %1 IS NOT NULL")
                                    .arg(QLatin1String(column)),
                            {(VarToCurrency(SQLScalar(db, QStringLiteral("SELECT %1 FROM TRANSACTION_FEE WHERE ID = ?")
                                                                  .arg(QLatin1String(column)),
                                                      {it.key()})) -
                              it.value())
                                 .ToString(),
                             it.key()});
            // The order matters. Payments go while their headers can still tell which are voided
            // or waiting, and the lines of open batches are marked deleted while their services
            // still exist. What hangs on a deleted line goes before the line itself, since it is
            // found through the mark.
            for (const char *sql : {
                     "DELETE FROM BALANCE_TRANSFER",
                     "DELETE FROM PAYMENT WHERE COALESCE(DELETED, 'N') = 'Y' OR PAYMENTHEADER_ID IN (SELECT ID FROM "
                     "PAYMENT_HEADER WHERE COALESCE(VOIDED, 'N') = 'Y' OR COALESCE(COMMITTED, 'Y') = 'N')",
                     "DELETE FROM PAYMENT_HEADER WHERE COALESCE(VOIDED, 'N') = 'Y' OR COALESCE(COMMITTED, 'Y') = 'N'",
                     "UPDATE TRANSACTION_FEE SET DELETED = 'Y' WHERE TRANSACTION_ID IN (SELECT ID FROM SERVICE_TRANSACTION "
                     "WHERE BATCH_ID IS NOT NULL AND COALESCE(BATCH_COMMITTED, 'N') <> 'Y')",
                     "DELETE FROM SERVICE_TRANSACTION WHERE BATCH_ID IS NOT NULL AND COALESCE(BATCH_COMMITTED, 'N') <> 'Y'",
                     "DELETE FROM PAYMENT WHERE TRANSACTIONFEE_ID IN (SELECT ID FROM TRANSACTION_FEE WHERE DELETED = 'Y')",
                     "DELETE FROM INVOICE_LINE WHERE TRANSACTIONFEE_ID IN (SELECT ID FROM TRANSACTION_FEE WHERE DELETED = 'Y')",
                     "DELETE FROM TRANSACTION_FEE WHERE DELETED = 'Y'"})
                SQLExec(db, QLatin1String(sql));
        });
    }
};

} // namespace LedgerFiguresServerTestLocal

using namespace LedgerFiguresServerTestLocal;

// Sets each report beside the book loaded in SetUp() and changes no ledger row in between, so the
// order of the first eight calls is free. They only record; the comparison is the last call.
TEST_F(LedgerFiguresServer, EveryFigureAgreesWithTheLedger)
{
    RevenueFigures();
    AttendanceFigures();
    JournalFigures();
    UnbilledAndAgingFigures();
    ReceivableFigures();
    UnpaidAndApplicationFigures();
    StatementFigures();
    AccountViewFigures();
    ExpectFigures();
}

// Every read and report function whose answer has money columns, found in
// the registry, on the day with a transfer, a deleted line, a voided and a
// waiting payment and a batch never committed: each money column adds up to
// the same before and after the day is reduced to what the ledger counts. A
// report that adds raw rows sees what the ledger leaves out and differs. A
// column whose name says it counts something else on purpose (gross
// charges, voided or deleted money, transfers, a billing rule's use) is not
// a ledger figure.
TEST_F(LedgerFiguresServer, EveryMoneyColumnOfEveryReportAgreesWithTheLedger)
{
    // Moves what Ben still owes, $10.00, to the payor. Together with the 835's transfer the day
    // now has one in each direction, from payor to client and from client to payor.
    ASSERT_FALSE(VarToStr(Call(Op, "TransferBalance", {QString::number(S3Client), Payor, TheDay, QString(), "Y"})).isEmpty());
    const QList<TMoneyFunction> functions = MoneyFunctions(Server);
    // Without a lower bound an empty list of functions would leave nothing to compare, and the
    // test would pass. The same holds for the functions that answer, below.
    ASSERT_GT(functions.size(), 40);
    // The day's incidents were referred by the payor.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET REFERRALSOURCE_ID = ?, REFERRAL_DATE = ? WHERE ID IN (?, ?)"),
                {Payor, TheDay, IncidentA, IncidentB});
    const QMap<QString, TColumnSums> booked = RunAll(functions);
    ASSERT_GT(booked.size(), 40) << "most functions answer";
    // From here on the tables hold plain rows only, so a sum over raw rows and the ledger's figure
    // are the same. The first run must be finished by now, since the rows removed cannot be
    // brought back.
    FoldTheLedger();
    const QMap<QString, TColumnSums> counted = RunAll(functions);
    // Matched as parts of a column's name, so "VOID" also covers a name such as VOIDED_AMOUNT.
    // Adding a word here takes each column containing it out of the comparison.
    static const char *const notLedger[] = {"GROSS", "VOID", "DELETED", "TRANSFER", "USED", "WAITING", "UNCOMMITTED"};
    QStringList differ;
    for (auto f = booked.cbegin(); f != booked.cend(); ++f)
        for (auto c = f.value().cbegin(); c != f.value().cend(); ++c) {
            if (std::any_of(std::begin(notLedger), std::end(notLedger),
                            [&](const char *AWord) { return c.key().contains(QLatin1String(AWord)); }))
                continue;
            // A function or column missing from the second run reads as zero, so a column that had
            // an amount before is reported as different.
            const Currency after = counted.value(f.key()).value(c.key());
            if (c.value() != after)
                differ << QStringLiteral("%1 %2: %3, the ledger %4").arg(f.key(), c.key(), c.value().ToString(), after.ToString());
        }
    EXPECT_TRUE(differ.isEmpty()) << differ.size() << " money columns add raw rows:\n"
                                  << differ.join(u'\n').toStdString();
}

// After Ben's $10.00 moves to the payor: the worklist owes what the account
// summary does, treatment statistics' client and payor charges make up the
// treatment total, and the payor revenue trend's total stays.
TEST_F(LedgerFiguresServer, AMovedBalanceKeepsTheWorklistStatisticsAndTrendWithTheLedger)
{
    const auto trend = [&] {
        return Total(Rows(Report, "PayorRevenueTrend",
                          {{"StartDate", TheDay}, {"EndDate", Today}, {"DateType", 1}, {"ReportType", 2}, {"DetailBy", 1},
                           {"ServiceID", -1}, {"DivisionID", Division}, {"LocationID", -1}, {"ActionID", 30250},
                           {"UserID", 1}}),
                     "TOTAL_AMOUNT");
    };
    const Currency before = trend();
    // The three services of the day, $80.00, $45.00 and $75.00, the last being Ben's $60.00 and
    // $15.00. The 835's transfer is in place already and must not raise the $200.00.
    EXPECT_EQ(before, Currency(80 + 45 + 75)) << "the day's charges";
    ASSERT_FALSE(VarToStr(Call(Op, "TransferBalance", {QString::number(S3Client), Payor, TheDay, QString(), "Y"})).isEmpty());
    EXPECT_EQ(trend(), before);

    // The worklist gives what the lines owe, split between patient and payor. Both are added
    // because Ben's $10.00 has just changed sides.
    Currency listed;
    for (const QVariantMap &r : Rows(Report, "AccountsReceivableWorklist",
                                     {{"AsOfDate", Today}, {"OverdueDays", 0}, {"PayorID", -1}, {"DivisionID", Division},
                                      {"LocationID", -1}, {"ZoneID", -1}, {"ActionID", 30016}, {"UserID", 1}}))
        listed += M(r, "PATIENT_BALANCE") + M(r, "PAYOR_BALANCE");
    // The summary's balance has the unapplied money taken off, so it is added back to compare like
    // with like: for Ada $10.00 + $25.00 = $35.00. With Ben's $10.00, now the payor's, the sum is
    // $45.00.
    Currency owed;
    for (const auto &[incident, client] : {std::pair{IncidentA, ClientA}, std::pair{IncidentB, ClientB}})
        for (const QVariantMap &r : Rows(Op, "INCIDENT_ACCOUNTSUMMARY", {{"ClientID", client}, {"IncidentID", incident}}))
            owed += M(r, "BALANCE") + M(r, "TOTAL_OVERPAYMENTS");
    EXPECT_EQ(listed, owed) << "what the lines owe, unapplied money aside";

    int incidents = 0;
    for (const QVariantMap &r : Rows(Report, "TreatmentStatistics",
                                     {{"ServiceFrom", TheDay}, {"ServiceTo", Today}, {"ClientStatusID", -1},
                                      {"DivisionID", Division}, {"ShowCostDetails", "Y"}, {"ActionID", 30160}, {"UserID", 1}})) {
        ++incidents;
        EXPECT_EQ(M(r, "CLIENT_CHARGED") + M(r, "PAYOR_CHARGED"), M(r, "TREATMENT_TOTAL")) << r.value("INCIDENT_ID").toInt();
    }
    // Makes sure the check inside the loop ran for both incidents; with no rows it would not have
    // run at all.
    EXPECT_EQ(incidents, 2);
}

// One statement reads line after line as each alone would, a payment
// booked between two reads of the same line included.
TEST_F(LedgerFiguresServer, ALineReaderReadsEachLineAsItsOwnQueryDoes)
{
    using namespace KalmoraPaymentLedger;
    // Compares the nine figures one by one. A figure added to TLineFigures has to be added to both
    // lists here, or differences in it go unnoticed.
    const auto same = [](const TLineFigures &a, const TLineFigures &b) {
        return std::tie(a.Amount, a.Transferred, a.Charged, a.Billed, a.Paid, a.WrittenOff, a.Due, a.Predictive, a.PredictiveDue) ==
               std::tie(b.Amount, b.Transferred, b.Charged, b.Billed, b.Paid, b.WrittenOff, b.Due, b.Predictive, b.PredictiveDue);
    };
    Server.Run([&](QSqlDatabase &db) {
        const QList<int> fees = KalmoraServerRows::SQLIntColumn(db, QStringLiteral("SELECT ID FROM TRANSACTION_FEE ORDER BY ID"));
        ASSERT_GT(fees.size(), 3);
        // Two days and two kinds of cut-off make four readers. Each goes through the lines one
        // after another, so a value left over from the line before would show as a difference from
        // the fresh query.
        for (const QDate &day : {QDate(), TheDay})
            for (TCutOff cutOff : {TCutOff::Dated, TCutOff::Entered}) {
                TLineFiguresReader reader(db, day, cutOff);
                for (int fee : fees)
                    EXPECT_TRUE(same(reader.Read(fee), LineFigures(db, fee, day, cutOff))) << fee;
            }
        TLineFiguresReader reader(db);
        const Currency before = reader.Read(fees.first()).Paid;
        // Booked past the reader, between two of its reads of the same line. The header chosen is
        // neither a write-off nor voided nor waiting, because otherwise the $1.25 would not count
        // as paid.
        SQLExec(db, QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) SELECT MIN(ID), ?, "
                                   "'1.25', 'N' FROM PAYMENT_HEADER WHERE COALESCE(WRITE_OFF, 'N') <> 'Y' AND COALESCE(VOIDED, 'N') "
                                   "<> 'Y' AND COALESCE(COMMITTED, 'Y') <> 'N'"),
                {fees.first()});
        const TLineFigures after = reader.Read(fees.first());
        // 1.25 has an exact binary form, so building it from a double loses nothing and the
        // comparison can be exact.
        EXPECT_EQ(after.Paid, before + Currency::FromDouble(1.25));
        EXPECT_TRUE(same(after, LineFigures(db, fees.first())));
        // A line that does not exist must give empty figures, and not those of the line read just
        // before.
        EXPECT_TRUE(same(reader.Read(-1), TLineFigures())) << "no such line";
    });
}

// Ada's $80.00 service: $60.00 the payor's, $20.00 of it moved to her by the 835.
TEST_F(LedgerFiguresServer, ABalanceMovedToTheClientIsEarnedOnce)
{
    // Collects payer type and amount of the rows of Ada's service as text, so one comparison
    // covers the number of rows, their order and the split of $60.00 and $20.00.
    QStringList shares;
    for (const QVariantMap &r : Rows(Report, "RevenueByClient", RevenueParams()))
        if (r.value("SERVICETRANSACTION_ID").toInt() == S1)
            shares << r.value("PAYOR_TYPE").toString() + u' ' + M(r, "AMOUNT").ToString();
    EXPECT_EQ(shares, (QStringList{"PA 60", "PT 20"}));
    const QList<QVariantMap> summary = Rows(Report, "RevenueSummary",
                                            {{"StartDate", TheDay}, {"EndDate", TheDay}, {"ProviderID", 221},
                                             {"DivisionID", Division}, {"IncludeProducts", "Y"}, {"UsePredictiveValues", "N"},
                                             {"UseActualFeeCode", "Y"}, {"LocationID", -1}, {"ZoneID", -1},
                                             {"ActionID", 30070}, {"UserID", 1}});
    // $60.00 + $20.00 + $45.00. Counting the payor's line at its stored $80.00 beside the moved
    // $20.00 would give $145.00.
    EXPECT_EQ(Total(summary, "AMOUNT"), Currency(125)) << "Ada's $80.00 and $45.00";
    for (const QVariantMap &r : Rows(Report, "ProviderAttnSummary", AttendanceParams(false)))
        if (r.value("PROVIDER_NAME").toString().startsWith(QStringLiteral("Adams"))) {
            EXPECT_EQ(M(r, "REVENUE_AMOUNT"), Currency(125));
        }
}

// Ben's cheque was voided and his $10.00 waits for its commit: he owes what
// the write-off left ($10.00); Ada owes $35.00 less her $25.00 not applied.
// Ben's $10.00 moved to the payor, he owes nothing.
TEST_F(LedgerFiguresServer, ClientsWithABalanceOweWhatTheLedgerSays)
{
    // Read twice, before and after the transfer. Comparing the whole map also checks that nobody
    // else of the clinic is listed.
    const auto balances = [&] {
        QMap<int, Currency> owed;
        for (const QVariantMap &r : Rows(Report, "ClientsWithBalance", Common(30260)))
            owed.insert(r.value("CLIENT_ID").toInt(), M(r, "BALANCE_DUE"));
        return owed;
    };
    EXPECT_EQ(balances(), (QMap<int, Currency>{{ClientA, Currency(10)}, {ClientB, Currency(10)}}));
    EXPECT_FALSE(VarToStr(Call(Op, "TransferBalance", {QString::number(S3Client), Payor, TheDay, QString(), "Y"})).isEmpty());
    // Ben must be gone from the list, and not stand in it with a zero. Ada's balance is untouched
    // by his transfer.
    EXPECT_EQ(balances(), (QMap<int, Currency>{{ClientA, Currency(10)}}));
}

// Reads the journal with deleted payments and stamps shown, the form in which both of Ben's
// special payments could appear. Exactly one of them may: the voided cheque, with who voided it
// and when.
TEST_F(LedgerFiguresServer, TheJournalShowsNoWaitingPaymentAndStampsTheVoidedOne)
{
    QVariantMap params = JournalParams();
    params.insert("ShowDeletedPayments", "Y");
    params.insert("ShowUserAndStamp", "Y");
    int voided = 0;
    for (const QVariantMap &r : Rows(Report, "PaymentJournal", params)) {
        EXPECT_NE(r.value("PAYMENT_DESCRIPTION").toString(), QStringLiteral("waiting")) << "waits for its commit";
        if (r.value("FLAG").toInt() == 0) {
            ++voided;
            EXPECT_EQ(M(r, "AMOUNT"), Currency(15));
            EXPECT_EQ(r.value("DELETEBY_USER").toString(), QStringLiteral("admin"));
            // The void carries the day it was entered, which is today, although the payment itself
            // is dated TheDay.
            EXPECT_EQ(r.value("DELETE_STAMP").toDateTime().date(), Today);
        }
    }
    // Needed beside the checks in the loop, which would pass if the voided payment were missing.
    EXPECT_EQ(voided, 1);
    Currency cash;
    for (const QVariantMap &r : Rows(Report, "PaymentJournalSummaryByMethod", JournalParams()))
        if (r.value("PAYMENT_METHOD").toString() == QLatin1String("Cash"))
            cash += M(r, "AMOUNT");
    EXPECT_EQ(cash, Currency(55)) << "Ada's $30.00 and $25.00, not Ben's waiting $10.00";
}

// Ben's own $15.00 was invoiced the day after: unbilled as of the day, billed today.
TEST_F(LedgerFiguresServer, AnInvoiceOfALaterDayLeavesItsServiceUnbilledAsOfTheDay)
{
    // Runs the batches function, then reads as many pages as it counted. Each run takes a queue id
    // of its own, so the second date does not read what the first one left.
    const auto unbilled = [&](int AQueue, const QDate &AAsOf) {
        const QList<QVariantMap> total =
            Rows(Report, "UnbilledServicesBatches",
                 {{"QueueID", AQueue}, {"AsOfDate", AAsOf}, {"DateType", 1}, {"UpUntilDate", AAsOf},
                  {"PriorToDate", QDate(1900, 1, 1)}, {"PayorRange", 3}, {"ShowBy", "C"}, {"DivisionID", Division},
                  {"ProviderIndividually", "N"}});
        QStringList rows;
        for (int b = 1; !total.isEmpty() && b <= total.first().value("TOTAL_BATCHES").toInt(); ++b)
            for (const QVariantMap &r : Rows(Report, "UnbilledServices", {{"QueueID", AQueue}, {"BatchID", b}}))
                rows << r.value("CLIENT_NAME").toString() + u' ' + M(r, "AMOUNT").ToString();
        return rows;
    };
    EXPECT_EQ(unbilled(81801, TheDay), (QStringList{"Ledger, Ada 20", "Ledger, Ben 15"}));
    // Ben's invoice is dated today and now counts. Ada's $20.00 stays unbilled on both days
    // because the moved line was not invoiced.
    EXPECT_EQ(unbilled(81802, Today), QStringList{"Ledger, Ada 20"});
    // The report by division must tell the same story in one sum: $20.00 + $15.00 = $35.00 as of
    // the day, $20.00 today.
    const auto byDivision = [&](const QDate &AAsOf) {
        return Total(Rows(Report, "UnbilledServicesByDivision",
                          {{"AsOfDate", AAsOf}, {"UsePredictiveValues", "N"}, {"DivisionID", Division}, {"LocationID", -1},
                           {"ZoneID", -1}, {"ActionID", 30090}, {"UserID", 1}}),
                     "AMOUNT");
    };
    EXPECT_EQ(byDivision(TheDay), Currency(35));
    EXPECT_EQ(byDivision(Today), Currency(20));
}

// Ben came late to Brooks: he was seen, and his visit has its charge.
TEST_F(LedgerFiguresServer, ALateClientWasSeen)
{
    for (const bool opsSummary : {false, true})
        for (const QVariantMap &r : Rows(Report, "ProviderAttnSummary", AttendanceParams(opsSummary)))
            if (r.value("PROVIDER_NAME").toString().startsWith(QStringLiteral("Brooks"))) {
                EXPECT_EQ(r.value("ATTEND_NUMBER").toInt(), 1) << (opsSummary ? "operations summary" : "daily reconciliation");
            }
    // The reconciliation lists visits without a matching charge. Ben's visit counts as seen and
    // his service is posted, so his name must not be there.
    QVariantMap params = Common(30260);
    params.insert("ShowNoMatched", "N");
    params.insert("NoMissingVisitCounts", "N");
    for (const QVariantMap &r : Rows(Report, "BillingReconciliation", params))
        EXPECT_NE(r.value("CLIENT_NAME").toString(), QStringLiteral("Ledger, Ben")) << "charged, so no treatment is missing";
}

// The book's lines are created unposted; the commit posts them. The batch
// never committed counts nowhere, and the account summary's unbilled is what
// the unbilled services list.
TEST_F(LedgerFiguresServer, ACommittedBatchPostsItsChargesAndAnOpenOneCountsNowhere)
{
    // Joins the flags of the four lines into one text without a separator. As the expected flags
    // are equal, the order in which the rows are joined does not matter; one unposted line would
    // put an 'N' in it.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(COALESCE(F.POSTED, 'N'), '') FROM TRANSACTION_FEE F JOIN "
                                           "SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID WHERE T.BATCH_ID = ? AND "
                                           "F.ID IN (?, ?, ?, ?)"),
                            {Batch, S1Payor, S2Client, S3Payor, S3Client})
                  .toString(),
              QStringLiteral("YYYY"));
    for (const QVariantMap &r : Rows(Report, "RevenueByClient", RevenueParams()))
        EXPECT_NE(r.value("SERVICETRANSACTION_ID").toInt(), S4);
    Currency charged, unbilled;
    for (const QVariantMap &r : Rows(Op, "INCIDENT_ACCOUNTSUMMARY", {{"ClientID", ClientB}, {"IncidentID", IncidentB}}))
        charged += M(r, "TOTAL_CHARGED");
    // Ben's $60.00 and $15.00. With the open batch's service it would be $105.00.
    EXPECT_EQ(charged, Currency(75)) << "not the $30.00 of the open batch";
    for (const QVariantMap &r : Rows(Op, "INCIDENT_ACCOUNTSUMMARY", {{"ClientID", ClientA}, {"IncidentID", IncidentA}}))
        unbilled += M(r, "TOTAL_UNBILLED");
    Currency listed;
    // This call is made for the queue it fills, which the next report reads under the same id. The
    // list covers the clinic, so Ada's rows are picked out to compare with her account summary.
    const QList<QVariantMap> total = Rows(Report, "UnbilledServicesBatches",
                                          {{"QueueID", 81803}, {"AsOfDate", Today}, {"UpUntilDate", Today},
                                           {"PriorToDate", QDate(1900, 1, 1)}, {"ShowBy", "C"}, {"DivisionID", Division}});
    for (const QVariantMap &r : Rows(Report, "UnbilledServices", {{"QueueID", 81803}, {"BatchID", 1}}))
        if (r.value("CLIENT_ID").toInt() == ClientA)
            listed += M(r, "AMOUNT");
    EXPECT_EQ(listed, unbilled);
    EXPECT_EQ(unbilled, Currency(20));
}

// A service of a book column linked to no provider: nobody could bill it.
TEST_F(LedgerFiguresServer, AServiceNobodyGaveIsRefused)
{
    const int services = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION")).toInt();
    const QVariant money = CurrencyToVariant(Currency(50));
    // The same positions as in Service(), with 0 in both places for the provider. The rest is a
    // service that could be posted, so the missing provider is what sets it apart.
    const QVariantList values{-1, IncidentA, TheDay, Fee("97110"), "97110", 0, 1, 30, 1, 1, 1.0, money, money,
                              QString(), QString(), QString(), QString(), "Y", "N", -1, 0, 0, money, money, 0, 1, "N",
                              money, money, 0, -1, Batch, 0, -1, -1, QString()};
    EXPECT_LT(VarToInt(Call(Op, "CreateTransaction", values)), 1);
    // The refusal must leave nothing behind: a row stored before the check failed would raise the
    // count.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION")).toInt(), services);
}

// Compares the views with each other and not with Book, so it holds them together independently of
// how this test works out the ledger.
TEST_F(LedgerFiguresServer, TheAccountViewsAgreeOnBilledAndOwed)
{
    for (const auto &[incident, client] : {std::pair{IncidentA, ClientA}, std::pair{IncidentB, ClientB}}) {
        Currency billed, owed;
        for (const QVariantMap &r : Rows(Op, "INCIDENT_ACCOUNTSUMMARY", {{"ClientID", client}, {"IncidentID", incident}})) {
            billed += M(r, "TOTAL_BILLED");
            owed += M(r, "BALANCE");
        }
        const QVariantMap params{{"IncidentID", incident}, {"Actived", "X"}, {"UserID", 1}};
        const QVariantMap byService = Totals("IncidentTransactions", params);
        const QVariantMap byInvoice = Totals("IncidentInvoices", params);
        const QVariantMap byPayment = Totals("INCIDENT_PAYMENTS", {{"IncidentID", incident}, {"Options", 0}, {"UserID", 1}});
        for (const auto &[view, row] : {std::pair{"by service", byService}, std::pair{"by invoice", byInvoice},
                                        std::pair{"by payment", byPayment}})
            EXPECT_EQ(M(row, "BILLED"), billed) << view << " of incident " << incident;
        // What is owed by invoice is not compared, because that view leaves out charges without an
        // invoice. For Ada's incident it gives -$10.00 where the other views give $10.00.
        EXPECT_EQ(M(byService, "DUE"), owed) << incident;
        EXPECT_EQ(M(byPayment, "DUE"), owed) << incident;
    }
}

// Ada's invoices are settled but for $15.00 of her own, and $25.00 of hers is
// not applied: the footer says what the rows say, not what her $20.00 not
// invoiced yet adds.
TEST_F(LedgerFiguresServer, TheByInvoiceFooterIsTheSumOfItsRows)
{
    Currency due, paid;
    QVariantMap totals;
    for (const QVariantMap &r : Rows(Op, "IncidentInvoices", {{"IncidentID", IncidentA}, {"Actived", "X"}, {"UserID", 1}})) {
        const int kind = r.value("TRANSACTION_TYPE").toInt();
        // Rows of type 5 and 7 are the ones the footer adds up, and type 10 is the footer itself.
        // Other types are passed over so that nothing is counted twice.
        if (kind == 5 || kind == 7) {
            due += M(r, "DUE");
            // The footer's paid amount includes write-offs, which the rows show in a column of
            // their own, so the two are added.
            paid += M(r, "PAID") + M(r, "ADJ");
        } else if (kind == 10)
            totals = r;
    }
    EXPECT_EQ(M(totals, "DUE"), due);
    // $15.00 owed on her own invoice less $25.00 not applied. With the $20.00 not invoiced it
    // would be $10.00, the figure of the other views.
    EXPECT_EQ(due, Currency(-10));
    EXPECT_EQ(M(totals, "PAID"), paid);
}

// Ada's invoice of her own share tells what was received on it.
TEST_F(LedgerFiguresServer, TheClientsInvoiceShowsWhatWasReceivedAndWhatIsOwed)
{
    const QList<QVariantMap> lines =
        Rows(InvoiceService, "GenericInvoiceReceipt", {{"INVOICE_NO", Invoice.value("A client")}, {"UsingInvoiceStyleID", 1}});
    // The invoice holds the one line of her $45.00 share. The unapplied $25.00 is not on it, so
    // received is $30.00 and her part $45.00 - $30.00 = $15.00.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(M(lines.first(), "TOTAL_AMOUNT"), Currency(45));
    EXPECT_EQ(M(lines.first(), "TOTAL_RECEIVEDPAYMENT"), Currency(30));
    EXPECT_EQ(M(lines.first(), "YOUR_PORTION"), Currency(15));
}

// Fifty dimes and a charge of 3.5 cents make $5.035, $5.04 to the cent; added
// up in floating point they come to a hair under $5.035 and printed $5.03.
// Cy's statement totals, balance and aging are the ledger's to the cent.
TEST_F(LedgerFiguresServer, AStatementOfManySmallChargesTotalsToTheCent)
{
    QList<std::pair<const char *, TShares>> services(50, {"97035", {{ClientC, "0.10"}}});
    // Half a cent is more than the posting calls take, so Service() stores this charge by way of
    // StoredService(). The fifty dimes are posted as usual.
    services.append({"97035", {{ClientC, "0.035"}}});
    ASSERT_NO_FATAL_FAILURE(CyWithServices(services));
    const int queue = Client->CallFunc(Op, QStringLiteral("BeginQueue"), {QString::number(ClientC)}).toInt();
    const QList<QVariantMap> rows =
        Rows(Report, "AccountStatements",
             {{"StatementType", 1}, {"CrossIncident", "N"}, {"StartDate", TheDay}, {"EndDate", TheDay}, {"IncidentID", -1},
              {"ClientQueueID", queue}, {"LocationType", "B"}, {"ActionID", 31010}, {"UserID", 1}});
    // One row per service, fifty-one of them, so small charges of the same fee code on the same
    // day are not drawn together.
    ASSERT_EQ(rows.size(), 51);
    // The exact sum is 50 x 0.10 + 0.035 = 5.035, which rounds to 5.04. Cy has paid nothing, so
    // the charges, the amount due and the aged balance are all this figure.
    const Currency owed = Currency::Parse(QStringLiteral("5.04"));
    const QVariantMap &first = rows.first();
    EXPECT_EQ(M(first, "TOTAL_TREATMENTCOST"), owed);
    EXPECT_EQ(M(first, "DUE_AMOUNT"), owed);
    EXPECT_EQ(M(first, "AMOUNT0") + M(first, "AMOUNT1") + M(first, "AMOUNT2") + M(first, "AMOUNT3"), owed);
}

// A charge of $300,000,000,000.00 and dimes: floating point adds them up to
// a hundredth of a cent short. The revenue summary's fee row (three dimes
// and the huge share of one charge) and its totals beside the rows (the huge
// one first, three fees of a dime last) are exact.
TEST_F(LedgerFiguresServer, TheRevenueSummaryAddsAHugeChargeAndDimesExactly)
{
    // The first service has four shares for one client and is stored past the posting check
    // because of the huge one. The other three are posted normally and give three further fee rows
    // of a dime each.
    ASSERT_NO_FATAL_FAILURE(CyWithServices({{"97035", {{ClientC, "0.10"}, {ClientC, "0.10"}, {ClientC, "0.10"}, {ClientC, "300000000000.00"}}},
                                            {"GRP-VISIT", {{ClientC, "0.10"}}},
                                            {"E0730", {{ClientC, "0.10"}}},
                                            {"BRACE-RENT", {{ClientC, "0.10"}}}}));
    // The new code sorts before the others, which brings the huge fee row to the front. It has to
    // be changed after the services are posted, because Service() looks the fee up by its old
    // code.
    Server.Exec(QStringLiteral("UPDATE FEE SET CODE = '00BIG', DESCRIPTION = 'A huge charge' WHERE CODE = '97035'"));
    const QList<QVariantMap> rows = Rows(Report, "RevenueSummary",
                                         {{"StartDate", TheDay}, {"EndDate", TheDay}, {"ProviderID", 221},
                                          {"DivisionID", Division}, {"IncludeProducts", "Y"}, {"UsePredictiveValues", "N"},
                                          {"UseActualFeeCode", "Y"}, {"LocationID", -1}, {"ZoneID", -1},
                                          {"ActionID", 30070}, {"UserID", 1}});
    // Four fee codes of Cy's and the two of Ada's services, 97110 and 97112. Ben's services are
    // not among them, since the report is asked for provider 221.
    ASSERT_EQ(rows.size(), 6);
    const Currency huge = Currency::Parse(QStringLiteral("300000000000.60"));
    EXPECT_EQ(rows.first().value("FEE_CODE").toString(), QStringLiteral("00BIG"));
    // The row's own sum is compared as text: the huge share and three dimes, without the dimes of
    // the other three fees. The 300000000000.60 above includes those as well.
    EXPECT_EQ(M(rows.first(), "AMOUNT").ToString().toStdString(), "300000000000.3");
    // Ada's $80.00 and $45.00 beside Cy's: $20.00 of the payor's moved to her.
    EXPECT_EQ(Total(rows, "AMOUNT"), huge + Currency(125));
    // Of Ada's $125.00, $45.00 and the moved $20.00 are on the clients' side, and the payor keeps
    // $60.00. Cy's charges are the client's own, so the huge amount falls wholly on this side.
    EXPECT_EQ(M(rows.first(), "TOTAL_CLIENTAMOUNT"), huge + Currency(65));
    EXPECT_EQ(M(rows.first(), "TOTAL_CLIENTAMOUNT") + M(rows.first(), "TOTAL_PAYORAMOUNT"), huge + Currency(125));
}
