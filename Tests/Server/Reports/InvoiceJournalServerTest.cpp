// The invoice journal over every demo invoice: a service is known by one
// code and one description whatever its invoice line says (services billed
// before their fee was known included), so the summary by service lists it
// once; every fee type row has a name.
#include "DemoServerTest.h"

#include "DB.h"

#include <QDate>
#include <QMultiMap>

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
} // namespace InvoiceJournalServerTestLocal

using InvoiceJournalServerTestLocal::InvoiceJournalServer;

TEST_F(InvoiceJournalServer, EachServiceReadsOneCodeAndDescriptionAndEveryFeeTypeIsNamed)
{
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
    EXPECT_TRUE(descriptions.value(QString()).contains(QStringLiteral("Balance class"))) << "a line without a service";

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
// journal counts it one item and one visit (once), the account summary one
// visit, the account by invoice shows its minutes as its quantity.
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
    EXPECT_EQ(items, 2) << "each line of the service is an item";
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
