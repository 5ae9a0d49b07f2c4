// The invoice journal over every demo invoice: a service is known by one
// code and one description whatever its invoice line says (services billed
// before their fee was known included), so the summary by service lists it
// once; every fee type row has a name.
#include "DemoServerTest.h"

#include "Currency.h"
#include "DB.h"
#include "Variants.h"

#include <QDate>
#include <QMap>
#include <QMultiMap>

#include <array>
#include <string>
#include <tuple>

namespace InvoiceJournalServerTestLocal {
class InvoiceJournalServer : public TDemoServerTest
{
protected:
    std::unique_ptr<TDataSet> Open(const char *AFunc)
    {
        return std::unique_ptr<TDataSet>(Client->OpenQuery(
            Report, QLatin1String(AFunc),
            {"StartDate", "EndDate", "DateType", "PayorID", "ClientID", "InvoiceStyleID", "ProviderID", "DivisionID",
             "LocationID", "ZoneID", "UserID", "ActionID", "SecurityUserID"},
            {QDate(2000, 1, 1), QDate::currentDate().addYears(1), 1, -1, -1, -1, -1, -1, -1, -1, -1, 30040, 1}));
    }
};

// A client of a payor with two services of the day, billed through the
// invoice run and its output screen's posting as the billing office does it:
// A (3 items, 1 visit, 2 units) shared by the payor and the client, both
// shares invoiced; B (1 item, 1 visit) whose payor share was moved wholly to
// the client before billing, so only the client's lines are invoiced. The
// shares' units are empty, their visits the payor's limit use.
class InvoiceJournalCounts : public InvoiceJournalServer
{
protected:
    static constexpr int Patient = 81901, Payor = 81902, Incident = 81911, ServiceA = 81921, ServiceB = 81922,
                         Batch = 81931;
    std::unique_ptr<TKalmoraAppTransportClient> Admin;
    int Biller = 0;

    void SetUp() override
    {
        InvoiceJournalServer::SetUp();
        Server.Exec(
            QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, LOCATION_ID, "
                           "DELETED) VALUES (?, 'PT', 'Tally', 'Ida', 'Tally, Ida', 1, 'N'), (?, 'PA', NULL, NULL, "
                           "'Tally Mutual', NULL, 'N')"),
            {Patient, Payor});
        Server.Exec(QStringLiteral("INSERT INTO CLIENT (ID, FILE_NUMBER, LOCATION_ID) VALUES (?, '81901', 1)"),
                    {Patient});
        Server.Exec(QStringLiteral("INSERT INTO PAYOR (ID) VALUES (?)"), {Payor});
        Server.Exec(
            QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, SERVICELOCATION_ID, BILLINGLOCATION_ID) "
                           "VALUES (?, ?, 'Wrist', 1, 1)"),
            {Incident, Patient});
        Server.Exec(QStringLiteral(
                        "INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, DESCRIPTION, "
                        "PROVIDER_ID, DURATION, VISITS, QUANTITY, UNITS, AMOUNT, CHARGED) VALUES (?, ?, date('now'), "
                        "(SELECT MIN(ID) FROM FEE WHERE CODE = '97110'), 'Therapeutic exercise', 221, 30, 1, 3, 2, "
                        "60, 60), (?, ?, date('now'), (SELECT MIN(ID) FROM FEE WHERE CODE = '97110'), "
                        "'Therapeutic exercise', 221, 15, 1, 1, NULL, 50, 50)"),
                    {ServiceA, Incident, ServiceB, Incident});
        Server.Exec(
            QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, VISITS, UNITS, POSTED) "
                           "VALUES (81941, ?, ?, 45, 1, NULL, 'Y'), (81942, ?, ?, 15, 0, NULL, 'Y'), (81943, ?, ?, 40, "
                           "1, NULL, 'Y'), (81944, ?, ?, 10, 0, NULL, 'Y')"),
            {ServiceA, Payor, ServiceA, Patient, ServiceB, Payor, ServiceB, Patient});
        Admin = std::move(Client);
        const QString moved =
            VarToStr(Admin->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("TransferBalance"),
                                     {QStringLiteral("81943"), -1, QDate::currentDate(), QString(), "Y"}));
        ASSERT_FALSE(moved.isEmpty()) << "the payor's share of B moves to the client";
        const QString made =
            VarToStr(Admin->CallFunc(QStringLiteral("SERVICE_INVOICE"), QStringLiteral("ProcessIncidentInvoice"),
                                     {Batch, Incident, -1, -1, QVariant(), QString(), -1, 0, QVariant(), QVariant(),
                                      QDate::currentDate(), -1, QStringLiteral("Y"), QString(), -1}));
        ASSERT_EQ(made.split(QStringLiteral("\r\n")).size(), 2) << made.toStdString();
        // The billing office's reader of the journal, the receivables and the invoice summary, no more.
        ASSERT_NO_FATAL_FAILURE(Biller = SignInHolding(QStringLiteral("biller"), {30040, 30010, 30045}));
    }

    void PostTheRun()
    {
        Admin->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CommitInvoices"), {Batch, 1});
    }

    // The client's journal lines (of today's services, or with ADateType 2 of
    // the invoices made from AFrom to ATo): per service
    // "items/visits/units/minutes" summed, and the number of lines.
    QMap<int, QString> Figures(int *ALines = nullptr, int ADateType = 1, const QDate &AFrom = QDate::currentDate(),
                               const QDate &ATo = QDate::currentDate())
    {
        QMap<int, std::array<int, 4>> sums;
        int lines = 0;
        const std::unique_ptr<TDataSet> journal(Client->OpenQuery(
            Report, QStringLiteral("InvoiceJournal"),
            {"StartDate", "EndDate", "DateType", "PayorID", "ClientID", "InvoiceStyleID", "ProviderID", "DivisionID",
             "LocationID", "ZoneID", "UserID", "ActionID", "SecurityUserID"},
            {AFrom, ATo, ADateType, -1, Patient, -1, -1, -1, -1, -1, -1, 30040, Biller}));
        for (journal->First(); !journal->Eof(); journal->Next()) {
            ++lines;
            const int service =
                Server
                    .Scalar(QStringLiteral("SELECT TF.TRANSACTION_ID FROM INVOICE_LINE IL JOIN "
                                           "TRANSACTION_FEE TF ON TF.ID = IL.TRANSACTIONFEE_ID WHERE IL.ID = ?"),
                            {journal->FieldByName(QStringLiteral("RECORD_ID"))->AsInteger()})
                    .toInt();
            std::array<int, 4> &sum = sums[service];
            for (int i = 0; const char *field : {"I_QUANTITY", "V_QUANTITY", "U_QUANTITY", "DURATION"})
                sum[i++] += journal->FieldByName(QLatin1String(field))->AsInteger();
        }
        if (ALines)
            *ALines = lines;
        QMap<int, QString> out;
        for (auto it = sums.cbegin(); it != sums.cend(); ++it)
            out.insert(it.key(), QStringLiteral("%1/%2/%3/%4")
                                     .arg(it.value()[0])
                                     .arg(it.value()[1])
                                     .arg(it.value()[2])
                                     .arg(it.value()[3]));
        return out;
    }

    // The numbers of the client's invoices on the receivables of today (queue AQueue) at AOffice (-1 all).
    QStringList Receivables(int AQueue, int AOffice = -1)
    {
        const std::unique_ptr<TDataSet> batches(Client->OpenQuery(
            Report, QStringLiteral("ARBatches"), {"QueueID", "AsOfDate", "ClientID", "LocationID", "QueuePreviousID"},
            {AQueue, QDate::currentDate(), Patient, AOffice, 0}));
        QStringList numbers;
        for (int batch = 1; batch <= batches->FieldByName(QStringLiteral("TOTAL_BATCHES"))->AsInteger(); ++batch) {
            const std::unique_ptr<TDataSet> rows(Client->OpenQuery(
                Report, QStringLiteral("AccountsReceivableByInvoice"), {"QueueID", "BatchID"}, {AQueue, batch}));
            for (rows->First(); !rows->Eof(); rows->Next())
                numbers << rows->FieldByName(QStringLiteral("INVOICE_NUMBER"))->AsString();
        }
        numbers.removeAll(QString());
        numbers.removeDuplicates();
        numbers.sort();
        return numbers;
    }

    // The numbers of the client's invoices of today at AOffice (-1 all) on the invoice journal.
    QStringList JournalInvoices(int AOffice)
    {
        const std::unique_ptr<TDataSet> rows(Client->OpenQuery(
            Report, QStringLiteral("InvoiceJournal"),
            {"StartDate", "EndDate", "DateType", "PayorID", "ClientID", "InvoiceStyleID", "ProviderID", "DivisionID",
             "LocationID", "ZoneID", "UserID", "ActionID", "SecurityUserID"},
            {QDate::currentDate(), QDate::currentDate(), 1, -1, Patient, -1, -1, -1, AOffice, -1, -1, 30040, Biller}));
        QStringList numbers;
        for (rows->First(); !rows->Eof(); rows->Next())
            numbers << rows->FieldByName(QStringLiteral("INVOICE_NUMBER"))->AsString();
        numbers.removeDuplicates();
        numbers.sort();
        return numbers;
    }

    // The same on the invoice summary of the invoices made today.
    QStringList SummaryInvoices(int AOffice)
    {
        const std::unique_ptr<TDataSet> rows(Client->OpenQuery(
            Report, QStringLiteral("InvoiceSummary"),
            {"InvoiceFrom", "InvoiceTo", "ServiceFrom", "ServiceTo", "ClientID", "LocationID", "ActionID"},
            {QDate::currentDate(), QDate::currentDate(), QDate::currentDate(), QDate::currentDate(), Patient, AOffice,
             30045}));
        QStringList numbers;
        for (rows->First(); !rows->Eof(); rows->Next())
            numbers << rows->FieldByName(QStringLiteral("INVOICE_NUMBER"))->AsString();
        numbers.sort();
        return numbers;
    }
};

// Clients of office 2 (of three) whose incident is office 1's, each with two
// services of the day on his own account: X (60.00) given at office 1 and Y
// (70.00) at office 2, either given there (the invoice run bills the two
// offices' services on two invoices) or moved there after the run billed it
// at office 1 (a change of office leaves the invoice standing).
class InvoiceJournalTwoOffices : public InvoiceJournalServer
{
protected:
    // How a client is seeded: his own office, Y's office and provider (X is
    // 221's), X's office and his incident's (0: none named), Y moved to office
    // 2 later.
    struct THow
    {
        bool MovedLater = false;
        int ClientOffice = 2, XOffice = 1, YOffice = 2, YProvider = 221;
    };

    void SetUp() override
    {
        InvoiceJournalServer::SetUp();
        while (Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM LOCATIONS")).toInt() < 3)
            Server.AddLocation(QStringLiteral("Lakeview Annex"), QStringLiteral("LVA"));
    }

    // One client (IDs from ABase) billed through the run and posted as the
    // billing office does it; with MovedLater Y is given at office 1 and its
    // office changed to 2 after posting, as the edit of a service does it.
    int Seed(int ABase, const THow &AHow)
    {
        const QVariant xOffice = AHow.XOffice > 0 ? QVariant(AHow.XOffice) : QVariant();
        const int patient = ABase, incident = ABase + 1, x = ABase + 2, y = ABase + 3, batch = ABase + 4;
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, "
                                   "LOCATION_ID, DELETED) VALUES (?, 'PT', 'Twin', 'Otto', 'Twin, Otto', ?, 'N')"),
                    {patient, AHow.ClientOffice});
        Server.Exec(QStringLiteral("INSERT INTO CLIENT (ID, FILE_NUMBER, LOCATION_ID) VALUES (?, ?, ?)"),
                    {patient, QString::number(patient), AHow.ClientOffice});
        Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, SERVICELOCATION_ID, "
                                   "BILLINGLOCATION_ID) VALUES (?, ?, 'Knee', ?, 1)"),
                    {incident, patient, xOffice});
        Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, DESCRIPTION, "
                                   "PROVIDER_ID, SERVICELOCATION_ID, DURATION, VISITS, QUANTITY, UNITS, AMOUNT, CHARGED) "
                                   "SELECT ?, ?, date('now'), MIN(ID), 'Therapeutic exercise', 221, ?, 30, 1, 1, 1, 60, 60 "
                                   "FROM FEE WHERE CODE = '97110' UNION ALL SELECT ?, ?, date('now'), MIN(ID), "
                                   "'Therapeutic exercise', ?, ?, 30, 1, 1, 1, 70, 70 FROM FEE WHERE CODE = '97110'"),
                    {x, incident, xOffice, y, incident, AHow.YProvider, AHow.MovedLater ? 1 : AHow.YOffice});
        Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, VISITS, UNITS, "
                                   "POSTED) VALUES (?, ?, ?, 60, 1, 1, 'Y'), (?, ?, ?, 70, 1, 1, 'Y')"),
                    {ABase + 5, x, patient, ABase + 6, y, patient});
        const QString made =
            VarToStr(Client->CallFunc(QStringLiteral("SERVICE_INVOICE"), QStringLiteral("ProcessIncidentInvoice"),
                                      {batch, incident, -1, -1, QVariant(), QString(), -1, 0, QVariant(), QVariant(),
                                       QDate::currentDate(), -1, QStringLiteral("Y"), QString(), -1}));
        EXPECT_FALSE(made.isEmpty());
        Client->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CommitInvoices"), {batch, 1});
        if (AHow.MovedLater)
            Client->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("UpdateTransaction"),
                             {y, QStringLiteral("Therapeutic exercise"), -1, 2, -1, QStringLiteral("N"),
                              QStringLiteral("N"), QString(), QString(), QString(), QString(), QStringLiteral("N")});
        return patient;
    }

    // The sum of AField over the rows of ARows.
    static Currency Sum(TDataSet &ARows, const char *AField)
    {
        Currency sum;
        for (ARows.First(); !ARows.Eof(); ARows.Next())
            sum += VarToCurrency(ARows.FieldByName(QLatin1String(AField))->AsString());
        return sum;
    }

    // The client's money of the day at AOffice (-1 all), as the signed-in user
    // reads it: "journal/receivables/unpaid services".
    std::string Placed(int APatient, int AOffice, int AQueue)
    {
        const QDate today = QDate::currentDate();
        const std::unique_ptr<TDataSet> journal(Client->OpenQuery(
            Report, QStringLiteral("InvoiceJournal"),
            {"StartDate", "EndDate", "DateType", "PayorID", "ClientID", "InvoiceStyleID", "ProviderID", "DivisionID",
             "LocationID", "ZoneID", "UserID", "ActionID", "SecurityUserID"},
            {today, today, 1, -1, APatient, -1, -1, -1, AOffice, -1, -1, 30040, SignedIn}));
        const std::unique_ptr<TDataSet> batches(Client->OpenQuery(
            Report, QStringLiteral("ARBatches"), {"QueueID", "AsOfDate", "ClientID", "LocationID", "QueuePreviousID"},
            {AQueue, today, APatient, AOffice, 0}));
        Currency receivables;
        for (int batch = 1; batch <= batches->FieldByName(QStringLiteral("TOTAL_BATCHES"))->AsInteger(); ++batch) {
            const std::unique_ptr<TDataSet> rows(Client->OpenQuery(
                Report, QStringLiteral("AccountsReceivableByInvoice"), {"QueueID", "BatchID"}, {AQueue, batch}));
            for (rows->First(); !rows->Eof(); rows->Next())
                if (!rows->FieldByName(QStringLiteral("INVOICE_NUMBER"))->AsString().isEmpty())
                    receivables += VarToCurrency(rows->FieldByName(QStringLiteral("TOTAL_DUE"))->AsString());
        }
        const std::unique_ptr<TDataSet> unpaid(Client->OpenQuery(
            Report, QStringLiteral("UnpaidServices"), {"StartDate", "EndDate", "ClientID", "LocationID"},
            {today, today, APatient, AOffice}));
        return QStringLiteral("%1/%2/%3")
            .arg(Sum(*journal, "AMOUNT").ToString(), receivables.ToString(), Sum(*unpaid, "CURRENT_BALANCE").ToString())
            .toStdString();
    }

    // The client's revenue of the day given at AOffice.
    std::string Revenue(int APatient, int AOffice)
    {
        const QDate today = QDate::currentDate();
        const std::unique_ptr<TDataSet> rows(Client->OpenQuery(
            Report, QStringLiteral("RevenueByClient"),
            {"StartDate", "EndDate", "DateType", "StartFrom", "EndTo", "ShowFinancials", "ClientID", "ServiceLocationID",
             "ActionID", "SecurityUserID"},
            {today, today, 1, today, today, QStringLiteral("Y"), APatient, AOffice, 30070, SignedIn}));
        return Sum(*rows, "AMOUNT").ToString().toStdString();
    }

    // The client's billed money of the day at AOffice on the invoice summary.
    std::string Summarised(int APatient, int AOffice)
    {
        const QDate today = QDate::currentDate();
        const std::unique_ptr<TDataSet> rows(Client->OpenQuery(
            Report, QStringLiteral("InvoiceSummary"),
            {"InvoiceFrom", "InvoiceTo", "ServiceFrom", "ServiceTo", "ClientID", "LocationID", "ActionID"},
            {today, today, today, today, APatient, AOffice, 30045}));
        return Sum(*rows, "BILLED_AMOUNT").ToString().toStdString();
    }

    static std::string Figures(int AAmount)
    {
        const QString money = Currency(AAmount).ToString();
        return QStringList{money, money, money}.join(u'/').toStdString();
    }

    int SignedIn = 1;
};
} // namespace InvoiceJournalServerTestLocal

using InvoiceJournalServerTestLocal::InvoiceJournalCounts;
using InvoiceJournalServerTestLocal::InvoiceJournalServer;
using InvoiceJournalServerTestLocal::InvoiceJournalTwoOffices;

TEST_F(InvoiceJournalServer, EachServiceReadsOneCodeAndDescriptionAndEveryFeeTypeIsNamed)
{
    // A line of no service: a note the group invoice carries.
    Server.Exec(QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, SERVICE_DATE, DESCRIPTION, AMOUNT) SELECT ID, "
                               "'2026-11-17', 'Class notes', '0' FROM INVOICE WHERE INVOICE_NO = 901"));
    QMap<QString, QSet<QString>> descriptions;
    QSet<QString> described;
    const std::unique_ptr<TDataSet> lines = Open("InvoiceJournal");
    for (lines->First(); !lines->Eof(); lines->Next()) {
        const QString code = lines->FieldByName(QStringLiteral("FEE_CODE"))->AsString();
        const QString description = lines->FieldByName(QStringLiteral("FEE_DESCRIPTION"))->AsString();
        descriptions[code].insert(description);
        described.insert(description);
    }
    for (const char *code : {"97110", "97161"})
        EXPECT_EQ(descriptions.value(QLatin1String(code)).size(), 1) << code;
    EXPECT_FALSE(described.contains(QStringLiteral("97110"))) << "a code billed as a line's text is its service";
    EXPECT_FALSE(described.contains(QStringLiteral("97161")));
    EXPECT_TRUE(descriptions.value(QString()).contains(QStringLiteral("Class notes"))) << "a line without a service";

    QStringList types;
    const std::unique_ptr<TDataSet> feeTypes = Open("InvoiceJournalFeeType");
    for (feeTypes->First(); !feeTypes->Eof(); feeTypes->Next())
        types << feeTypes->FieldByName(QStringLiteral("FEETYPE_DESCRIPTION"))->AsString();
    EXPECT_FALSE(types.contains(QString())) << types.join(u'|').toStdString();
    EXPECT_TRUE(types.contains(QStringLiteral("<NO FEE TYPE>"))) << types.join(u'|').toStdString();
    types.removeDuplicates();
    EXPECT_EQ(types.size(), feeTypes->RecordCount());
}

// A user who reports on himself reads only the invoice lines of his own
// provider's services, whichever provider the screen sends.
TEST_F(InvoiceJournalServer, AUserWhoReportsOnHimselfReadsOnlyHisOwnLines)
{
    // Each function's providers as "ID=name" or "name".
    const auto providers = [&](const char *AFunc, bool AWithID) {
        QSet<QString> seen;
        const std::unique_ptr<TDataSet> rows = Open(AFunc);
        for (rows->First(); !rows->Eof(); rows->Next())
            seen.insert((AWithID ? rows->FieldByName(QStringLiteral("PROVIDER_ID"))->AsString() + u'=' : QString())
                        + rows->FieldByName(QStringLiteral("PROVIDER_NAME"))->AsString());
        return seen;
    };
    const QSet<QString> everyone = providers("InvoiceJournalProviders", true);
    ASSERT_GT(everyone.size(), 1);
    QString own;
    for (const QString &p : everyone)
        if (p.section(u'=', 0, 0).toInt() > 0)
            own = p;
    ASSERT_FALSE(own.isEmpty());
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'Y', PROVIDER_ID = ? WHERE NAME = 'admin'"),
                {own.section(u'=', 0, 0).toInt()});
    EXPECT_EQ(providers("InvoiceJournalProviders", true), QSet<QString>{own});
    EXPECT_EQ(providers("InvoiceJournal", false), QSet<QString>{own.section(u'=', 1)});
    // Without a provider of his own he reads nothing, not the lines of services nobody gave.
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET PROVIDER_ID = NULL WHERE PROVIDER_ID <> ?"),
                {own.section(u'=', 0, 0).toInt()});
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = NULL WHERE NAME = 'admin'"));
    EXPECT_EQ(providers("InvoiceJournal", false), QSet<QString>());
    EXPECT_EQ(providers("InvoiceJournalProviders", true), QSet<QString>());
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'N' WHERE NAME = 'admin'"));
    // The administrator reads those lines, named as no provider's (the name
    // of a missing contact is empty text, never Null).
    EXPECT_TRUE(providers("InvoiceJournal", false).contains(QStringLiteral("<UNASSIGNED PROVIDER>")));
    EXPECT_FALSE(providers("InvoiceJournal", false).contains(QString()));
    EXPECT_TRUE(providers("InvoiceJournalProviders", true).contains(QStringLiteral("0=<UNASSIGNED PROVIDER>")));
}

// A timed visit entered without counts (25 minutes, no visits, no items),
// billed to the insurer with the client's part on a second line: the
// journal counts it one item and one visit, once for both lines, the account
// summary one visit, the account by invoice shows its minutes as its quantity.
TEST_F(InvoiceJournalServer, ATimedVisitEnteredWithoutCountsIsOneVisitOnEveryFigure)
{
    const int visits = [&] {
        std::unique_ptr<TDataSet> s(Client->OpenQuery(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("INCIDENT_CHARGESUMMARY"),
                                                      {"ClientID", "IncidentID"}, {104, 304}));
        return s->FieldByName(QStringLiteral("TOTAL_VISITS"))->AsInteger();
    }();
    Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, DESCRIPTION, PROVIDER_ID, "
                               "DURATION, VISITS, QUANTITY, UNITS, AMOUNT, CHARGED, EXTENSIONTYPE_ID) VALUES (7301, 304, "
                               "date('now'), (SELECT MIN(ID) FROM FEE WHERE CODE = '97110'), 'Therapeutic exercise', 221, 25, "
                               "0, 0, 0, 45, 45, 6)"));
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, VISITS, UNITS, POSTED) VALUES "
                               "(7311, 7301, 104, 9, 0, 0, 'Y'), (7312, 7301, 104, 36, 0, 0, 'Y')"));
    Server.Exec(QStringLiteral("INSERT INTO INVOICE (ID, INVOICE_NO, BATCH_ID, INVOICE_DATE, CLIENT_ID, INCIDENT_ID, PARTY_ID, "
                               "INVOICESTYLE_ID, SERVICELOCATION_ID, AMOUNT, BALANCE, POSTED, DELETED, CREATE_STAMP) VALUES "
                               "(7321, 7321, 0, date('now'), 104, 304, 104, 2, 1, 45, 45, 'Y', 'N', datetime('now'))"));
    Server.Exec(QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, SERVICE_DATE, "
                               "DESCRIPTION, AMOUNT) VALUES (7321, 7301, 7311, date('now'), '97110', 9), (7321, 7301, 7312, "
                               "date('now'), '97110', 36)"));
    int items = 0, lineVisits = 0, lines = 0;
    const std::unique_ptr<TDataSet> journal = Open("InvoiceJournal");
    for (journal->First(); !journal->Eof(); journal->Next())
        if (journal->FieldByName(QStringLiteral("INVOICE_NUMBER"))->AsInteger() == 7321) {
            ++lines;
            items += journal->FieldByName(QStringLiteral("I_QUANTITY"))->AsInteger();
            lineVisits += journal->FieldByName(QStringLiteral("V_QUANTITY"))->AsInteger();
        }
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(items, 1) << "the service is one item, on its first line";
    EXPECT_EQ(lineVisits, 1) << "the visit counts once, on its first line";
    std::unique_ptr<TDataSet> summary(Client->OpenQuery(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("INCIDENT_CHARGESUMMARY"),
                                                        {"ClientID", "IncidentID"}, {104, 304}));
    EXPECT_EQ(summary->FieldByName(QStringLiteral("TOTAL_VISITS"))->AsInteger(), visits + 1);
    std::unique_ptr<TDataSet> invoices(Client->OpenQuery(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("INVOICE_DETAIL"),
                                                         {"InvoiceHeaderID", "IncidentID"}, {7321, 304}));
    QStringList quantities;
    for (invoices->First(); !invoices->Eof(); invoices->Next())
        if (invoices->FieldByName(QStringLiteral("ID"))->AsInteger() == 7311)
            quantities << invoices->FieldByName(QStringLiteral("QUANTITY"))->AsString();
    EXPECT_EQ(quantities, QStringList{QStringLiteral("25 min(s)")}) << "the service line of the invoice";
}

// A visit billed to a payor and to the client is one visit in the journal:
// over the demo's invoices, the visits the journal's lines add up to for
// each service are the service's own.
TEST_F(InvoiceJournalServer, AVisitBilledToAPayorAndTheClientIsOneVisit)
{
    QMap<int, int> journalVisits;
    const std::unique_ptr<TDataSet> journal = Open("InvoiceJournal");
    for (journal->First(); !journal->Eof(); journal->Next()) {
        const int record = journal->FieldByName(QStringLiteral("RECORD_ID"))->AsInteger();
        const int service =
            Server
                .Scalar(QStringLiteral("SELECT COALESCE(IL.TRANSACTION_ID, TF.TRANSACTION_ID) FROM INVOICE_LINE "
                                       "IL LEFT JOIN TRANSACTION_FEE TF ON TF.ID = IL.TRANSACTIONFEE_ID WHERE "
                                       "IL.ID = ?"),
                        {record})
                .toInt();
        if (service > 0)
            journalVisits[service] += journal->FieldByName(QStringLiteral("V_QUANTITY"))->AsInteger();
    }
    QStringList differ;
    int shared = 0;
    for (auto it = journalVisits.cbegin(); it != journalVisits.cend(); ++it) {
        // only services whose every share is invoiced can be held to their own count
        if (Server
                .Scalar(
                    QStringLiteral("SELECT COUNT(*) FROM TRANSACTION_FEE X WHERE X.TRANSACTION_ID = ? AND COALESCE("
                                   "X.SOURCE_ID, 0) <= 0 AND NOT EXISTS (SELECT 1 FROM INVOICE_LINE IL JOIN INVOICE "
                                   "INV ON INV.ID = IL.INVOICE_ID WHERE IL.TRANSACTIONFEE_ID = X.ID AND COALESCE("
                                   "INV.DELETED, 'N') <> 'Y')"),
                    {it.key()})
                .toInt()
            > 0)
            continue;
        const int own =
            Server
                .Scalar(QStringLiteral("SELECT COALESCE(VISITS, 0) FROM SERVICE_TRANSACTION WHERE ID = ?"), {it.key()})
                .toInt();
        shared +=
            Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSACTION_FEE WHERE TRANSACTION_ID = ?"), {it.key()})
                        .toInt()
                    > 1
                ? 1
                : 0;
        if (own > 0 && it.value() != own)
            differ << QStringLiteral("service %1: %2 visits, the journal %3").arg(it.key()).arg(own).arg(it.value());
    }
    std::printf("[          ] %d services held to their visits, %d of them billed to more than one party\n",
                int(journalVisits.size()), shared);
    EXPECT_GT(shared, 0);
    EXPECT_TRUE(differ.isEmpty()) << differ.join(u'\n').toStdString();
}

// Each service counts its items, visits, units and minutes once among the
// lines the journal lists, whoever its lines billed: A's payor and client
// lines together are A's 3 items, 1 visit and 2 units; B, whose payor share
// was never invoiced, is still its visit, on the client's lines; the summary
// by fee type adds up the same.
TEST_F(InvoiceJournalCounts, AServiceCountsItsItemsVisitsAndUnitsOnceWhoeverItsLinesBilled)
{
    PostTheRun();
    int lines = 0;
    EXPECT_EQ(Figures(&lines),
              (QMap<int, QString>{{ServiceA, QStringLiteral("3/1/2/30")}, {ServiceB, QStringLiteral("1/1/0/15")}}))
        << "items/visits/units/minutes";
    EXPECT_EQ(lines, 4) << "A's two shares, B's client share and the balance moved to the client";
    const std::unique_ptr<TDataSet> feeTypes(Client->OpenQuery(
        Report, QStringLiteral("InvoiceJournalFeeType"),
        {"StartDate", "EndDate", "DateType", "PayorID", "ClientID", "InvoiceStyleID", "ProviderID", "DivisionID",
         "LocationID", "ZoneID", "UserID", "ActionID", "SecurityUserID"},
        {QDate::currentDate(), QDate::currentDate(), 1, -1, Patient, -1, -1, -1, -1, -1, -1, 30040, Biller}));
    ASSERT_EQ(feeTypes->RecordCount(), 1);
    feeTypes->First();
    QStringList sums;
    for (const char *field : {"I_QUANTITY", "V_QUANTITY", "U_QUANTITY", "DURATION"})
        sums << feeTypes->FieldByName(QLatin1String(field))->AsString();
    EXPECT_EQ(sums.join(u'/'), QStringLiteral("4/2/2/45"));
}

// The run's invoices are drafts until the output screen posts them (or
// removes them when the user leaves without posting): neither the journal,
// the receivables nor the invoice summary list them before; once posted, all do.
TEST_F(InvoiceJournalCounts, ARunsDraftInvoicesStayOutOfTheJournalTheReceivablesAndTheSummaryUntilPosted)
{
    int lines = -1;
    EXPECT_EQ(Figures(&lines), (QMap<int, QString>()));
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(Receivables(81951), QStringList());
    EXPECT_EQ(SummaryInvoices(-1), QStringList());
    PostTheRun();
    EXPECT_EQ(Figures(&lines).size(), 2);
    EXPECT_EQ(lines, 4);
    const QStringList posted = Receivables(81952);
    EXPECT_EQ(posted.size(), 2) << posted.join(u',').toStdString();
    EXPECT_EQ(SummaryInvoices(-1), posted);
    for (const QString &number : posted)
        EXPECT_GT(number.toInt(), 0) << number.toStdString();
}

// A service whose shares are invoiced on two days counts its items, visits,
// units and minutes once over the two days' journals by entry date, on the
// day of its first invoiced line: here the run's client invoice (A's client
// share and B) stays today and the payor's invoice, made after it, is
// entered the next day.
TEST_F(InvoiceJournalCounts, ByEntryDateAServiceInvoicedOnTwoDaysCountsOnTheFirstDayOnly)
{
    PostTheRun();
    const int later = Server
                          .Scalar(QStringLiteral("SELECT IL.INVOICE_ID FROM INVOICE_LINE IL JOIN TRANSACTION_FEE TF ON "
                                                 "TF.ID = IL.TRANSACTIONFEE_ID WHERE TF.TRANSACTION_ID = ? ORDER BY "
                                                 "IL.ID DESC LIMIT 1"),
                                  {ServiceA})
                          .toInt();
    ASSERT_EQ(Server.Scalar(QStringLiteral("SELECT PARTY_ID FROM INVOICE WHERE ID = ?"), {later}).toInt(), Payor);
    Server.Exec(QStringLiteral("UPDATE INVOICE SET CREATE_STAMP = datetime('now', '+1 day') WHERE ID = ?"), {later});
    const QDate today = QDate::currentDate(), tomorrow = today.addDays(1);
    const QString a = QStringLiteral("3/1/2/30"), b = QStringLiteral("1/1/0/15"), none = QStringLiteral("0/0/0/0");
    EXPECT_EQ(Figures(nullptr, 2, today, today), (QMap<int, QString>{{ServiceA, a}, {ServiceB, b}}));
    EXPECT_EQ(Figures(nullptr, 2, tomorrow, tomorrow), (QMap<int, QString>{{ServiceA, none}})) << "A's payor share";
    EXPECT_EQ(Figures(nullptr, 2, today, tomorrow), (QMap<int, QString>{{ServiceA, a}, {ServiceB, b}}));
}

// The journal, the receivables and the invoice summary place an invoice at
// the office where its services were given, not the one that billed them: a
// biller whose rights hold at the service office only, signed in at the
// billing office, finds the client's invoices on all three for all offices
// and for the service office; at the billing office none of the three lists
// them, even once his rights hold there too.
TEST_F(InvoiceJournalCounts, AnInvoiceStandsAtItsServiceOfficeOnTheJournalTheReceivablesAndTheSummary)
{
    PostTheRun();
    const int billing = Server.AddLocation(QStringLiteral("Central Billing"), QStringLiteral("CB"));
    Server.AddLocation(QStringLiteral("Lakeview Annex"), QStringLiteral("LVA"));
    ASSERT_GE(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM LOCATIONS")).toInt(), 3);
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET BILLINGLOCATION_ID = ? WHERE ID = ?"), {billing, Incident});
    Server.Exec(QStringLiteral("UPDATE INVOICE SET BILLINGLOCATION_ID = ? WHERE CLIENT_ID = ?"), {billing, Patient});
    ASSERT_EQ(Server
                  .Scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICE WHERE CLIENT_ID = ? AND SERVICELOCATION_ID = 1"),
                          {Patient})
                  .toInt(),
              2);
    const QString password = QStringLiteral("OneOffice#2026!");
    Biller = Server.AddUser(QStringLiteral("oneofficebiller"), password, QString(), billing);
    for (const int right : {30040, 30010, 30045})
        Server.SetPrivilege(Biller, 1, right, 0x8000 | 7);
    ASSERT_NO_FATAL_FAILURE(
        SignInTransport(Client, Server.Port(), QStringLiteral("oneofficebiller"), password, billing));
    const QStringList invoices = JournalInvoices(-1);
    ASSERT_EQ(invoices.size(), 2);
    int queue = 81961;
    for (const int office : {-1, 1}) {
        EXPECT_EQ(JournalInvoices(office), invoices) << "office " << office;
        EXPECT_EQ(Receivables(queue++, office), invoices) << "office " << office;
        EXPECT_EQ(SummaryInvoices(office), invoices) << "office " << office;
    }
    for (const int right : {30040, 30010, 30045})
        Server.SetPrivilege(Biller, billing, right, 0x8000 | 7);
    EXPECT_EQ(JournalInvoices(billing), QStringList());
    EXPECT_EQ(Receivables(queue++, billing), QStringList());
    EXPECT_EQ(SummaryInvoices(billing), QStringList());
}

// Each service's money stands at the office it was given at on the journal,
// the receivables, the unpaid services and the revenue alike, whether it was
// given there or moved there after it was invoiced: the administrator finds
// X's 60.00 at office 1 and Y's 70.00 at office 2 on all four; a biller whose
// rights hold at office 2 only, signed in there, finds Y's 70.00 on the
// journal, the receivables and the unpaid services for all offices and for
// office 2.
TEST_F(InvoiceJournalTwoOffices, EveryReportPlacesAServicesMoneyAtTheOfficeItWasGivenAt)
{
    // Each case with the offices of the client's invoices: the run makes one per office.
    const std::tuple<const char *, bool, const char *> cases[] = {{"given at office 2", false, "1,2"},
                                                                  {"moved to office 2 after it was invoiced", true, "1"}};
    QList<std::pair<const char *, int>> patients;
    for (int base = 84900; const auto &[name, moved, invoiced] : cases) {
        patients.append({name, Seed(base, {.MovedLater = moved})});
        EXPECT_EQ(Server
                      .Scalar(QStringLiteral("SELECT GROUP_CONCAT(SERVICELOCATION_ID) FROM (SELECT SERVICELOCATION_ID "
                                             "FROM INVOICE WHERE CLIENT_ID = ? ORDER BY 1)"),
                              {base})
                      .toString()
                      .toStdString(),
                  invoiced)
            << name;
        base += 10;
    }
    int queue = 84990;
    for (const auto &[name, patient] : patients) {
        EXPECT_EQ(Placed(patient, 1, ++queue), Figures(60)) << name;
        EXPECT_EQ(Placed(patient, 2, ++queue), Figures(70)) << name;
        EXPECT_EQ(Revenue(patient, 1), Currency(60).ToString().toStdString()) << name;
        EXPECT_EQ(Revenue(patient, 2), Currency(70).ToString().toStdString()) << name;
    }
    const QString password = QStringLiteral("Office2Biller#2026!");
    SignedIn = Server.AddUser(QStringLiteral("office2biller"), password, QString(), 2);
    for (const int right : {30040, 30010, 30020})
        Server.SetPrivilege(SignedIn, 2, right, 0x8000 | 7);
    ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), QStringLiteral("office2biller"), password, 2));
    for (const auto &[name, patient] : patients)
        for (const int office : {-1, 2})
            EXPECT_EQ(Placed(patient, office, ++queue), Figures(70)) << name << ", office " << office;
}

// Over every demo row, the reports agree on the money: each invoice the
// journal lists stands on the receivables with the amount the journal
// invoiced, unless what it billed is settled (its stored balance nil); the
// payment journal's payments and adjustments are the payment application's,
// applied or not.
TEST_F(InvoiceJournalServer, TheDemosJournalsReceivablesAndPaymentApplicationAgree)
{
    const QDate from(2000, 1, 1), to = QDate::currentDate().addYears(1);
    QMap<QString, Currency> journal;
    const std::unique_ptr<TDataSet> lines = Open("InvoiceJournal");
    for (lines->First(); !lines->Eof(); lines->Next())
        journal[lines->FieldByName(QStringLiteral("INVOICE_NUMBER"))->AsString()] +=
            VarToCurrency(lines->FieldByName(QStringLiteral("AMOUNT"))->AsString());
    ASSERT_FALSE(journal.isEmpty());
    QMap<QString, Currency> receivables;
    const std::unique_ptr<TDataSet> batches(Client->OpenQuery(
        Report, QStringLiteral("ARBatches"), {"QueueID", "AsOfDate", "LocationID", "QueuePreviousID"},
        {84801, QDate::currentDate(), -1, 0}));
    for (int batch = 1; batch <= batches->FieldByName(QStringLiteral("TOTAL_BATCHES"))->AsInteger(); ++batch) {
        const std::unique_ptr<TDataSet> rows(Client->OpenQuery(Report, QStringLiteral("AccountsReceivableByInvoice"),
                                                               {"QueueID", "BatchID"}, {84801, batch}));
        for (rows->First(); !rows->Eof(); rows->Next())
            if (const QString number = rows->FieldByName(QStringLiteral("INVOICE_NUMBER"))->AsString(); !number.isEmpty())
                receivables[number] += VarToCurrency(rows->FieldByName(QStringLiteral("INVOICED_AMOUNT"))->AsString());
    }
    QStringList differ;
    for (auto it = journal.cbegin(); it != journal.cend(); ++it) {
        const Currency balance = VarToCurrency(
            Server.Scalar(QStringLiteral("SELECT BALANCE FROM INVOICE WHERE INVOICE_NO = ? AND COALESCE(DELETED, 'N') <> 'Y'"),
                          {it.key().toInt()})
                .toString());
        if (receivables.value(it.key()) != (balance == Currency() ? Currency() : it.value()))
            differ << QStringLiteral("invoice %1: journal %2, balance %3, receivables %4")
                          .arg(it.key(), it.value().ToString(), balance.ToString(), receivables.value(it.key()).ToString());
    }
    std::printf("[          ] %d invoices on the journal, %d of them on the receivables\n", int(journal.size()),
                int(receivables.size()));
    EXPECT_TRUE(differ.isEmpty()) << differ.join(u'\n').toStdString();

    QMap<QString, QVariant> params{{"StartDate", from}, {"EndDate", to}, {"DateType", 1}, {"StartFrom", from},
                                   {"EndTo", to}, {"PayorRange", 3}, {"PaymentMethodStyleID", 3},
                                   {"ShowDeletedPayments", "N"}, {"ShowUserAndStamp", "N"}, {"ShowReversalsOnly", "N"},
                                   {"PaymentDesc", "%"}, {"ActionID", 30050}, {"SecurityUserID", 1}};
    for (const char *id : {"PayorID", "ClientID", "LedgerAccountID", "PaymentMethodID", "ProviderID",
                           "CollectionStatusID", "DivisionID", "LocationID", "NetworkID", "ZoneID", "UserID"})
        params.insert(QLatin1String(id), -1);
    const std::unique_ptr<TDataSet> payments(
        Client->OpenQuery(Report, QStringLiteral("PaymentJournal"), params.keys(), params.values()));
    Currency received;
    for (payments->First(); !payments->Eof(); payments->Next())
        received += VarToCurrency(payments->FieldByName(QStringLiteral("AMOUNT"))->AsString());
    const std::unique_ptr<TDataSet> applied(Client->OpenQuery(
        Report, QStringLiteral("PaymentApplication"),
        {"StartDate", "EndDate", "DateType", "IncludeUnappliedPayments", "IncludeAdjustments", "PayorRange", "ActionID",
         "SecurityUserID", "UserID"},
        {from, to, 1, QStringLiteral("Y"), QStringLiteral("Y"), 3, 30060, 1, -1}));
    Currency application;
    for (applied->First(); !applied->Eof(); applied->Next())
        application += VarToCurrency(applied->FieldByName(QStringLiteral("AMOUNT"))->AsString());
    EXPECT_GT(received, Currency());
    EXPECT_EQ(application.ToString().toStdString(), received.ToString().toStdString());
}

// A "View Self" clinician (provider 221, rights at office 1 of three) reads
// only his own services' money of an invoice he shares with another provider:
// X's 60.00 on the journal, the receivables, the unpaid services and the
// invoice summary alike, where the administrator reads both, 130.00.
TEST_F(InvoiceJournalTwoOffices, AViewSelfClinicianReadsOnlyHisOwnLinesOfASharedInvoiceOnEveryReport)
{
    const int other = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PROVIDER WHERE ID <> 221")).toInt();
    ASSERT_GT(other, 0);
    const int patient = Seed(85100, {.ClientOffice = 1, .YOffice = 1, .YProvider = other});
    ASSERT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICE WHERE CLIENT_ID = ?"), {patient}).toInt(), 1);
    int queue = 85190;
    EXPECT_EQ(Placed(patient, -1, ++queue), Figures(130)) << "administrator";
    EXPECT_EQ(Summarised(patient, -1), Currency(130).ToString().toStdString()) << "administrator";
    const QString password = QStringLiteral("SelfClinician#2026!");
    SignedIn = Server.AddUser(QStringLiteral("selfclinician"), password, QString(), 1);
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'Y', PROVIDER_ID = 221 WHERE ID = ?"),
                {SignedIn});
    for (const int right : {30040, 30010, 30020, 30045})
        Server.SetPrivilege(SignedIn, 1, right, 0x8000 | 7);
    ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), QStringLiteral("selfclinician"), password, 1));
    for (const int office : {-1, 1}) {
        EXPECT_EQ(Placed(patient, office, ++queue), Figures(60)) << "office " << office;
        EXPECT_EQ(Summarised(patient, office), Currency(60).ToString().toStdString()) << "office " << office;
    }
    // The services listed under the invoice are his alone: X's charge line.
    const std::unique_ptr<TDataSet> history(Client->OpenQuery(
        Report, QStringLiteral("ARBatches"),
        {"QueueID", "AsOfDate", "ClientID", "ShowInvoiceHistory", "ShowPaymentHistory", "QueuePreviousID"},
        {++queue, QDate::currentDate(), patient, QStringLiteral("Y"), QStringLiteral("Y"), 0}));
    EXPECT_EQ(Server
                  .Scalar(QStringLiteral("SELECT GROUP_CONCAT(FEE_ID) FROM RECEIVABLES_QUEUE WHERE QUEUE_ID = ? AND "
                                         "KIND = 2"),
                          {queue})
                  .toString()
                  .toStdString(),
              "85105");
}

// A service given where neither it nor its incident names an office is
// invoiced at no service office (none stored, not 0), so its invoice stands
// at its billing office, 1, as does one an older run stored at 0: the
// administrator and a biller of office 1 alone read X's 60.00 there on the
// journal and the receivables.
TEST_F(InvoiceJournalTwoOffices, AnInvoiceOfNoServiceOfficeStandsAtItsBillingOffice)
{
    const int patient = Seed(85300, {.ClientOffice = 1, .XOffice = 0});
    EXPECT_EQ(Server
                  .Scalar(QStringLiteral("SELECT GROUP_CONCAT(COALESCE(SERVICELOCATION_ID, 'none')) FROM (SELECT "
                                         "SERVICELOCATION_ID FROM INVOICE WHERE CLIENT_ID = ? ORDER BY 1)"),
                          {patient})
                  .toString()
                  .toStdString(),
              "none,2");
    // "journal/receivables" (the unpaid services place a service by its own office alone).
    const auto billed = [&](int AOffice, int AQueue) {
        const std::string placed = Placed(patient, AOffice, AQueue);
        return placed.substr(0, placed.rfind('/'));
    };
    const std::string x = Figures(60).substr(0, Figures(60).rfind('/'));
    int queue = 85390;
    EXPECT_EQ(billed(1, ++queue), x) << "administrator";
    const QString password = QStringLiteral("Office1Biller#2026!");
    SignedIn = Server.AddUser(QStringLiteral("office1biller"), password, QString(), 1);
    for (const int right : {30040, 30010, 30020})
        Server.SetPrivilege(SignedIn, 1, right, 0x8000 | 7);
    ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), QStringLiteral("office1biller"), password, 1));
    for (const char *stored : {"none", "0"}) {
        Server.Exec(QStringLiteral("UPDATE INVOICE SET SERVICELOCATION_ID = ? WHERE CLIENT_ID = ? AND "
                                   "COALESCE(SERVICELOCATION_ID, 0) = 0"),
                    {stored == std::string("0") ? QVariant(0) : QVariant(), patient});
        for (const int office : {-1, 1})
            EXPECT_EQ(billed(office, ++queue), x) << "stored " << stored << ", office " << office;
    }
}
