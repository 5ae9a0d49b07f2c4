/*
 * Checks how expressions in a report template are evaluated, by printing them and comparing the
 * text. Most cases go through TitleTemplate and Show: the expression becomes the one memo of a
 * title band, the report is loaded and prepared, and the lines of its first page come back as a
 * string. Data comes from a one-row table and from variables set on the report. Faulty templates
 * must throw EReportError, some while loading and one while preparing.
 */
#include "ReportEngine.h"
#include "ReportError.h"
#include "ReportFunctions.h"
#include "ReportPages.h"
#include "ReportTemplate.h"
#include "ReportTestSupport.h"

#include <gtest/gtest.h>

namespace ReportExpressionTestLocal {

QByteArray TitleTemplate(const QString &text, const QString &format = QString())
{
    QString attrs = format.isEmpty() ? QString() : QStringLiteral(" format=\"%1\"").arg(format.toHtmlEscaped());
    return QStringLiteral("<report version=\"1\">\n"
                          "<page paper=\"A4\">\n"
                          "<reportTitle height=\"10\">\n"
                          "<text name=\"Memo1\" left=\"0\" top=\"0\" width=\"180\" height=\"8\"%1>%2</text>\n"
                          "</reportTitle>\n"
                          "</page>\n"
                          "</report>\n")
        .arg(attrs, text.toHtmlEscaped())
        .toUtf8();
}

// One report can be shown repeatedly: a new template is loaded per call, while datasets and
// variables set earlier stay in use. With zero pages a marker text is returned, because Pages[0]
// would not exist. Lines are joined with a bar, so a text that wraps unexpectedly fails the
// comparison.
QString Show(TKReport &r, const QString &text, const QString &format = QString())
{
    r.LoadFromXml(TitleTemplate(text, format), QStringLiteral("Expr"));
    r.PrepareReport();
    if (r.PreparedPages().Count() == 0)
        return QStringLiteral("<no page>");
    return ReportTestSupport::PageLines(r.PreparedPages().Pages[0]).join(u'|');
}

std::unique_ptr<TMemTable> OneRow()
{
    auto t = std::make_unique<TMemTable>();
    t->FieldDefs().Add(QStringLiteral("NAME"), ftString, 40);
    t->FieldDefs().Add(QStringLiteral("NOTE"), ftString, 40);
    t->FieldDefs().Add(QStringLiteral("AMOUNT"), ftCurrency);
    t->CreateDataSet();
    t->AppendRecord({QStringLiteral("Ann"), QVariant(), CurrencyToVariant(Currency::Parse(QStringLiteral("-12")))});
    return t;
}

} // namespace ReportExpressionTestLocal

TEST(ReportExpression, ValuesFormatsAndFunctions)
{
    using namespace ReportExpressionTestLocal;
    TKReport r;
    auto ds = OneRow();
    r.AddDataSet(QStringLiteral("Client.Contact"), ds.get());
    // A string value is itself an expression, hence the inner quotes: 'D''Arcy' evaluates to
    // D'Arcy.
    r.SetVariable(QStringLiteral("Parameters"), QStringLiteral("Surname"), QStringLiteral("'D''Arcy'"));
    r.SetVariable(QStringLiteral("Parameters"), QStringLiteral("Count"), 7);
    struct Case { const char *text; const char *format; const char *expected; };
    // The dataset is reached both by its dotted name and as ds_Client_Contact. div truncates
    // toward zero, so -17 div 5 is -3, not -4. Copy counts from 1, so three characters from
    // position 2 of ABCDEF are BCD. A doubled opening bracket prints one bracket, which keeps [x]
    // from being evaluated.
    const Case cases[] = {
        {"[Surname]", "", "D'Arcy"},
        {"[IIF(<Client.Contact.\"NOTE\"> = Null, 'none', 'some')]", "", "none"},
        {"[IIF(IsNull(ds_Client_Contact.NOTE), 'empty', ds_Client_Contact.NOTE)]", "", "empty"},
        {"[<Client.Contact.\"NAME\"> + ' ' + Surname]", "", "Ann D'Arcy"},
        {"[17 div 5] [17 mod 5] [-17 div 5] [Count * 2 - 1]", "", "3 2 -3 13"},
        {"[Format('%m', -12)]", "", "($12.00)"},
        {"[ds_Client_Contact.AMOUNT]", "%m", "($12.00)"},
        {"[FormatFloat('#,##0.00', 1234.5)]", "", "1,234.50"},
        {"[1234.5]", "#,##0.00", "1,234.50"},
        {"[(1 < 2) and not (2 < 1) or False]", "", "True"},
        {"[not not (1 < 2)] [- -3] [-+2 * 3]", "", "True 3 -6"},
        {"[Copy(UpperCase('abcdef'), 2, 3)][Length('abc')]", "", "BCD3"},
        {"Total: [[x] [1 + 1]", "", "Total: [x] 2"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Show(r, QString::fromUtf8(c.text), QString::fromUtf8(c.format)).toStdString(), c.expected) << c.text;
    }
    r.SetVariable(QStringLiteral("Parameters"), QStringLiteral("Day"), QDate(2024, 3, 5));
    EXPECT_EQ(Show(r, QStringLiteral("[FormatDateTime('dddd, mmmm dd, yyyy', Day)]")), QStringLiteral("Tuesday, March 05, 2024"));
    EXPECT_EQ(Show(r, QStringLiteral("[Day]"), QStringLiteral("dddd, mmmm dd, yyyy")), QStringLiteral("Tuesday, March 05, 2024"));
    r.SetVariable(QStringLiteral("Parameters"), QStringLiteral("At"), QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
    // With am/pm in the pattern hh runs on a 12-hour clock, so 14:07 prints as 02:07; nn stands
    // for minutes.
    EXPECT_EQ(Show(r, QStringLiteral("[At]"), QStringLiteral("hh:nn am/pm")), QStringLiteral("02:07 pm"));
}

// Registration parses a Pascal declaration: AStreet and ACity share one type yet count as two
// parameters, making five, of which the last two have defaults. A call in lower case still finds
// the function, and the handler receives the registered spelling with the omitted arguments filled
// in as false and 6.
TEST(ReportExpression, RegisteredFunctionsTakeDefaultsAndAnyLetterCase)
{
    using namespace ReportExpressionTestLocal;
    TKReport r;
    const TKReportFunction &f = r.Functions().Register(
        QStringLiteral("function GetReportHeaderAddress(const AStreet, ACity: string; const ACountryID: Integer; "
                       "const APhoneFaxAtALine: Boolean = False; const ATotalLines: Integer = 6): string;"),
        QStringLiteral("ctFormat"), QStringLiteral("The GetReportHeaderAddress function returns the report address"));
    EXPECT_EQ(f.Name, QStringLiteral("GetReportHeaderAddress"));
    ASSERT_EQ(f.Params.size(), 5u);
    EXPECT_EQ(f.RequiredCount(), 3);
    EXPECT_EQ(f.Params[4].Default.toInt(), 6);
    QStringList calls;
    r.Functions().OnCall = [&](const QString &name, const QVariantList &args) -> QVariant {
        QStringList a;
        for (const auto &v : args)
            a << v.toString();
        calls << name + QLatin1Char('(') + a.join(u',') + QLatin1Char(')');
        return QStringLiteral("ok");
    };
    EXPECT_EQ(Show(r, QStringLiteral("[getreportheaderaddress('1 Main St', 'Springfield', 2)]")), QStringLiteral("ok"));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0], QStringLiteral("GetReportHeaderAddress(1 Main St,Springfield,2,false,6)"));
    // Too few arguments for the parameters without defaults.
    EXPECT_THROW(r.LoadFromXml(TitleTemplate(QStringLiteral("[GetReportHeaderAddress('x')]"))), EReportError);
}

// An unknown function is refused at load, but an unknown dataset not until PrepareReport, since
// datasets are registered separately from the template.
TEST(ReportExpression, FaultsNameTemplateLineAndName)
{
    using namespace ReportExpressionTestLocal;
    TKReport r;
    // FAIL() is reached when nothing was thrown; without it a load that wrongly succeeds would
    // pass the test.
    try {
        r.LoadFromXml(TitleTemplate(QStringLiteral("[NoSuchFunction(1)]")), QStringLiteral("Revenue"));
        FAIL() << "loaded";
    } catch (const EReportError &e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("Template 'Revenue'"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QLatin1String("line 4"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QLatin1String("NoSuchFunction"))) << e.what();
    }
    r.LoadFromXml(TitleTemplate(QStringLiteral("[Missing.NAME]")), QStringLiteral("Revenue"));
    try {
        r.PrepareReport();
        FAIL() << "prepared";
    } catch (const EReportError &e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("Template 'Revenue', line 4, object 'Memo1'"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QLatin1String("\"Missing\""))) << e.what();
    }
    // Unknown elements and attributes are named with their line.
    const QByteArray badAttr = "<report version=\"1\">\n<page paper=\"A4\" colour=\"red\"/>\n</report>";
    try {
        r.LoadFromXml(badAttr, QStringLiteral("Bad"));
        FAIL() << "loaded";
    } catch (const EReportError &e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("line 2"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QLatin1String("colour"))) << e.what();
    }
    const QByteArray badElement = "<report version=\"1\">\n<page paper=\"A4\">\n<reportTitle height=\"5\">\n<memo/>\n"
                                  "</reportTitle></page></report>";
    try {
        r.LoadFromXml(badElement, QStringLiteral("Bad"));
        FAIL() << "loaded";
    } catch (const EReportError &e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("line 4"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QLatin1String("memo"))) << e.what();
    }
}

TEST(ReportExpression, ADatasetTheProgramBuildsNamesItsFieldsAndNoCatalogueFunction)
{
    using namespace ReportExpressionTestLocal;
    TKReport r;
    const QByteArray own = "<report version=\"1\">\n<dataset name=\"Sums\" fields=\" NOTES, TOTAL_ITEMS,,\"/>\n"
                           "<page paper=\"A4\"/>\n</report>";
    r.LoadFromXml(own, QStringLiteral("Own"));
    ASSERT_EQ(r.Template().DataSets.size(), 1u);
    // The list is split at commas, blanks around names are trimmed and empty entries dropped, so
    // the two trailing commas add no fields.
    EXPECT_EQ(r.Template().DataSets[0].Fields, (QStringList{QStringLiteral("NOTES"), QStringLiteral("TOTAL_ITEMS")}));
    const QByteArray both = "<report version=\"1\">\n<dataset name=\"Sums\" service=\"SERVICE_REPORT\" "
                            "function=\"Sums\" fields=\"NOTES\"/>\n<page paper=\"A4\"/>\n</report>";
    EXPECT_THROW(r.LoadFromXml(both, QStringLiteral("Both")), EReportError);
}
