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
