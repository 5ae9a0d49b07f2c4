// The payment journal's split between payments and adjustments: a write-off,
// a payment by a method of the adjustment style, and both at once each count
// as an adjustment, in the method and provider summaries and in the style
// filter; only a plain payment counts as a payment.
#include "DemoServerTest.h"

#include "DB.h"

#include <QDate>
#include <string>

namespace PaymentJournalColumnsServerTestLocal {

constexpr int JournalClient = 990911, Incident = 99911;

class PaymentJournalColumnsServer : public TDemoServerTest
{
protected:
    QDate Day;

    void SetUp() override
    {
        TDemoServerTest::SetUp();
        Day = QDate::currentDate();
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DELETED) VALUES (?, "
                                   "'PT', 'Column', 'Cleo', 'N')"),
                    {JournalClient});
        Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION) VALUES (?, ?, 'Hip')"),
                    {Incident, JournalClient});
        Server.Exec(QStringLiteral("INSERT INTO PAYMENTMETHOD (CODE, DESCRIPTION, STYLE, DELETED) VALUES ('COLP', "
                                   "'Column payment', 'P', 'N'), ('COLA', 'Column adjustment', 'A', 'N')"));
        // The kinds, each with an amount of its own: what a column sums names them.
        const struct
        {
            const char *Method, *WriteOff, *Amount;
        } kinds[] = {{"COLP", "N", "100.00"}, {"COLP", "Y", "7.00"}, {"COLA", "N", "20.00"}, {"COLA", "Y", "3.00"}};
        for (const auto &k : kinds)
            Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (CLIENT_ID, INCIDENT_ID, LOCATION_ID, PAYMENT_DATE, "
                                       "PAYMENTMETHOD_ID, AMOUNT, WRITE_OFF, VOIDED, COMMITTED) VALUES (?, ?, 1, ?, (SELECT "
                                       "ID FROM PAYMENTMETHOD WHERE CODE = ?), ?, ?, 'N', 'Y')"),
                        {JournalClient, Incident, Day.toString(Qt::ISODate), QLatin1String(k.Method), QLatin1String(k.Amount),
                         QLatin1String(k.WriteOff)});
    }

    // Rows of AFunc as the values of AColumns joined by "/", the rows by "|".
    std::string Rows(const QString &AFunc, const QStringList &AColumns, int AStyle = 3, const QVariantMap &AChanges = {})
    {
        QVariantMap params{{"StartDate", Day},     {"EndDate", Day},          {"DateType", 1},
                           {"StartFrom", Day},     {"EndTo", Day},            {"PayorRange", 3},
                           {"PaymentMethodStyleID", AStyle},                  {"ShowReversalsOnly", "N"},
                           {"PaymentDesc", "%"},   {"ClientID", JournalClient},    {"ActionID", 30050},
                           {"SecurityUserID", 1},  {"ShowDeletedPayments", "N"}, {"ShowUserAndStamp", "N"}};
        for (auto it = AChanges.begin(); it != AChanges.end(); ++it)
            params.insert(it.key(), it.value());
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, AFunc, params.keys(), params.values()));
        QStringList rows;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList values;
            for (const QString &column : AColumns) {
                TField *field = ds->FieldByName(column);
                values << (column.endsWith(QLatin1String("AMOUNT")) ? field->AsCurrency().ToString() : field->AsString());
            }
            rows << values.join(u'/');
        }
        return rows.join(u'|').toStdString();
    }
};

} // namespace PaymentJournalColumnsServerTestLocal

using namespace PaymentJournalColumnsServerTestLocal;

TEST_F(PaymentJournalColumnsServer, EachAdjustmentKindLandsInTheAdjustmentColumn)
{
    EXPECT_EQ(Rows(QStringLiteral("PaymentJournalSummaryByMethod"),
                   {"PAYMENT_METHOD", "AMOUNT", "PAYMENT_AMOUNT", "ADJUSTMENT_AMOUNT"}),
              "Column adjustment/23/0/23|Column payment/107/100/7");
    EXPECT_EQ(Rows(QStringLiteral("PaymentJournalSummaryByProvider"), {"PAYMENT_AMOUNT", "ADJUSTMENT_AMOUNT"}),
              "100/30");
    // The method style filter: payments only, adjustments only.
    EXPECT_EQ(Rows(QStringLiteral("PaymentJournal"), {"AMOUNT"}, 1), "100");
    EXPECT_EQ(Rows(QStringLiteral("PaymentJournal"), {"AMOUNT"}, 2), "20|3|7");
}

// A deleted payment carries who deleted it and when only when the journal
// asks for them; a summary, which has no deleted payments' lines, refuses
// to be asked.
TEST_F(PaymentJournalColumnsServer, ADeletedPaymentsUserAndStampShowOnlyWhenAsked)
{
    Server.Exec(QStringLiteral("UPDATE PAYMENT_HEADER SET VOIDED = 'Y', VOIDED_AT = ?, VOIDED_BY = (SELECT MIN(ID) FROM "
                               "KALMORA_USERS WHERE NAME = 'admin') WHERE CLIENT_ID = ? AND AMOUNT = '20.00'"),
                {Day.toString(Qt::ISODate) + QStringLiteral(" 11:30:00"), JournalClient});
    const QStringList columns{"AMOUNT", "FLAG", "DELETEBY_USER"};
    EXPECT_EQ(Rows(QStringLiteral("PaymentJournal"), columns, 2, {{"ShowDeletedPayments", "Y"}}), "20/0/|3/1/|7/1/");
    EXPECT_EQ(Rows(QStringLiteral("PaymentJournal"), columns, 2, {{"ShowDeletedPayments", "Y"}, {"ShowUserAndStamp", "Y"}}),
              "20/0/admin|3/1/|7/1/");
    EXPECT_EQ(Rows(QStringLiteral("PaymentJournal"), {"DELETE_STAMP"}, 2, {{"ShowDeletedPayments", "Y"}}), "||");
    EXPECT_NE(Rows(QStringLiteral("PaymentJournal"), {"DELETE_STAMP"}, 2,
                   {{"ShowDeletedPayments", "Y"}, {"ShowUserAndStamp", "Y"}})
                  .substr(0, 2),
              "||");
    EXPECT_ANY_THROW(Rows(QStringLiteral("PaymentJournalSummaryByMethod"), {"AMOUNT"}, 3, {{"ShowUserAndStamp", "Y"}}));
}
