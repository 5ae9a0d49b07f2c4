// The payroll report: its query parameters and header texts, and the payroll
// export in both edition layouts as a strict CSV reader reads it back.
#include "../ReportJobSupport.h"

#include "MemTable.h"
#include "Modules/Timesheet/Report.Payroll.h"
#include "StringList.h"

#include <QProcess>
#include <QTemporaryFile>
#include <gtest/gtest.h>

namespace PayrollReportTestLocal {

using ReportJobSupport::TScriptedResources;

// These names and HourFields fix the column order of the test table. AppendRecord fills by
// position, so the texts and amounts in a row must follow the same order.
const char *const TextFields[] = {"EMPLOYEE_NO", "PROVIDER_FIRSTNAME", "PROVIDER_LASTNAME", "PAY_TYPE"};
// The amount closes the list, after nine hour columns. PERSONAL_HOURS is the fourth, which is
// where Ann's 2 hours land.
const char *const HourFields[] = {"WORKED_HOURS", "REGULAR_HOURS", "OVER_BASEPAY_HOURS", "PERSONAL_HOURS",
                                  "VACATION_HOURS", "HOLIDAY_HOURS", "COMP_LEAVE_HOURS", "PRO_DEV_HOURS",
                                  "OTHER_HOURS", "MILEAGE_AMOUNT"};

// "PayrollExp" rows as the server types them: texts, then hours and the amount as money.
TDataSet *ExportRows(const QList<std::pair<QStringList, QStringList>> &ARows)
{
    // The table is returned as a raw pointer that the caller owns; the tests below hold it in a
    // unique_ptr.
    auto *t = new TMemTable;
    for (const char *f : TextFields)
        t->FieldDefs().Add(QLatin1String(f), ftString, 32);
    for (const char *f : HourFields)
        t->FieldDefs().Add(QLatin1String(f), ftCurrency, 0);
    t->CreateDataSet();
    for (const auto &[texts, amounts] : ARows) {
        QVariantList values;
        for (const QString &v : texts)
            values << v;
        // An empty text becomes a null value, not a zero. Ann's row needs both: "0" for unused
        // hours and a null mileage, which the export must handle separately.
        for (const QString &v : amounts)
            values << (v.isEmpty() ? QVariant() : QVariant::fromValue(Currency::Parse(v)));
        t->AppendRecord(values);
    }
    // Puts the cursor back on the first record after the appends, so a reader that starts at the
    // current row sees every row.
    t->First();
    return t;
}

// Robert "Bob" O'Neil, Jr: 7.5 hours worked, 1234.5 regular, no other hours, 11.25 mileage.
TDataSet *BobsRow()
{
    // Worked and regular hours differ on purpose (7.5 against 1234.5), so the output shows which
    // column a layout reads. Quotes and a comma in Bob's name exercise the CSV quoting.
    return ExportRows({{{"E-17", "Robert \"Bob\"", "O'Neil, Jr", "Regular"},
                        {"7.5", "1234.5", "0", "0", "0", "0", "0", "0", "0", "11.25"}},
                       {{"E-18", "Ann", "Lee", "Regular"}, {"0", "0", "0", "2", "0", "0", "0", "0", "0", ""}}});
}

// The cells of CSV lines as Python's csv module reads them, "|" between cells.
QStringList ReadBackWithPython(const QStringList &ALines)
{
    QTemporaryFile file;
    // An empty result makes the caller's check for three lines fail, so a file that can't be
    // opened is not mistaken for good output.
    if (!file.open())
        return {};
    file.write(ALines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    // Closing flushes the text to disk but keeps the file, which QTemporaryFile removes only when
    // the object is destroyed at the end of this function. Python can therefore open it by name.
    file.close();
    QProcess python;
    // The arguments go to the process as a list without a shell, so the quotes inside the script
    // need no escaping. newline='' leaves the line ends to the csv module.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,sys\nfor r in csv.reader(open(sys.argv[1], newline='')): print('|'.join(r))"),
                  file.fileName()});
    // Waits up to 180000 ms, three minutes. If Python does not start, the output is empty and the
    // caller's size check fails.
    python.waitForFinished(180000);
    // Each print ends with a newline, so the split would leave an empty last part; SkipEmptyParts
    // drops it.
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace PayrollReportTestLocal

using namespace PayrollReportTestLocal;

TEST(PayrollExport, BothEditionLayoutsLineByLine)
{
    struct
    {
        // The flag selects the layout. With false, Bob's regular hours come from the worked hours
        // (7.50) and the mileage is unquoted. With true they come from the regular hours
        // (1234.50), the over base pay column is added and the mileage is quoted, even when null.
        bool Velmara;
        const char *Header, *Bob, *Ann;
    } cases[] = {
        {false,
         "\"Employee ID\",\"First Name\",\"Last Name\",\"Pay Statement Type\",\"E Regular Hours\",\"E Personal Hours\","
         "\"E Vacation Hours\",\"E Holiday Hours\",\"E Bereavement Hours\",\"E Continued Eduction Hours\","
         "\"E Other Hours\",\"E Mileage Amount\"",
         "\"E-17\",\"Robert \"\"Bob\"\"\",\"O'Neil, Jr\",\"Regular\",7.50,,,,,,,11.25",
         "\"E-18\",\"Ann\",\"Lee\",\"Regular\",,2.00,,,,,,"},
        {true,
         "\"Employee ID\",\"First Name\",\"Last Name\",\"Pay Statement Type\",\"E Regular Hours\",\"Hrs Over Base Pay\","
         "\"E Personal Hours\",\"E Vacation Hours\",\"E Holiday Hours\",\"E Bereavement Hours\","
         "\"E Continued Eduction Hours\",\"E Other Hours\",\"E Mileage Amount\"",
         "\"E-17\",\"Robert \"\"Bob\"\"\",\"O'Neil, Jr\",\"Regular\",1234.50,,,,,,,,\"11.25\"",
         "\"E-18\",\"Ann\",\"Lee\",\"Regular\",,,2.00,,,,,,\"\""},
    };
    for (const auto &c : cases) {
        // Each layout gets its own new table with the cursor on the first row, so neither case
        // depends on where the other left it.
        const std::unique_ptr<TDataSet> rows(BobsRow());
        EXPECT_EQ(TKalmoraCustomPayrollReport::ExportLines(*rows, c.Velmara),
                  (QStringList{QLatin1String(c.Header), QLatin1String(c.Bob), QLatin1String(c.Ann)}))
            << c.Velmara;
    }
}

TEST(PayrollExport, AStrictReaderGetsEveryCellBack)
{
    const std::unique_ptr<TDataSet> rows(BobsRow());
    const QStringList cells = ReadBackWithPython(TKalmoraCustomPayrollReport::ExportLines(*rows, true));
    ASSERT_EQ(cells.size(), 3);
    // Twelve bars separate thirteen cells, the width of the wider layout that the true argument
    // asks for.
    EXPECT_EQ(cells[0].count(u'|'), 12);
    // The doubled quotes come back as single ones and the comma in the last name does not split
    // the cell. Seven empty cells lie between 1234.50 and 11.25.
    EXPECT_EQ(cells[1], QStringLiteral("E-17|Robert \"Bob\"|O'Neil, Jr|Regular|1234.50||||||||11.25"));
}

TEST(PayrollExport, HoursKeepTheirFormWhateverTheDesktopLocale)
{
    // Zero is written as nothing, other values with a point and exactly two decimals: 0.3333 gives
    // 0.33 and 12345.678 rounds up to 12345.68. Thousands are never grouped, since a separator
    // comma would split the CSV cell.
    const std::pair<const char *, const char *> hours[] = {
        {"7.5", "7.50"}, {"1234.5", "1234.50"}, {"0", ""}, {"0.3333", "0.33"}, {"12345.678", "12345.68"}};
    for (const auto &[value, text] : hours)
        EXPECT_EQ(TKalmoraCustomPayrollReport::HoursText(Currency::Parse(QLatin1String(value))), QLatin1String(text))
            << value;
}

TEST(PayrollReport, TheQueriesCarryThePeriodTheHoursAndTheProvider)
{
    TScriptedResources R;
    R.Session().UserID = 7;
    TKalmoraPayrollReport report;
    report.SetResources(&R);
    report.StartDate = QDate(2026, 10, 1);
    report.EndDate = QDate(2026, 10, 15);
    report.HoursInPayPeriod = Currency(80);
    report.ProviderID = 222;
    report.ProviderName = QStringLiteral("Carter, Maya");
    // Set to true so that the check below shows the chosen provider overriding it, not merely a
    // default of false.
    report.ShowSummaryOnly = true;
    ASSERT_TRUE(report.PrepareDatasets(0));
    const auto *query = R.Last(QStringLiteral("Payroll"));
    ASSERT_TRUE(query);
    EXPECT_EQ(query->Service, QStringLiteral("SERVICE_REPORT"));
    // The whole list is compared, so an additional parameter, such as the user ID set in the
    // session, would fail here.
    EXPECT_EQ(query->Params, (QStringList{"StartDate", "EndDate", "HoursInPayPeriod", "ProviderID"}));
    EXPECT_EQ(query->Args.value(0).toDate(), QDate(2026, 10, 1));
    EXPECT_EQ(query->Args.value(2).value<Currency>(), Currency(80));
    EXPECT_EQ(query->Args.value(3).toInt(), 222);
    EXPECT_EQ(report.FindParam(QStringLiteral("ProviderDesc"))->Value.toString(), QStringLiteral("Provider: Carter, Maya"));
    EXPECT_FALSE(report.FindParam(QStringLiteral("ShowSummaryOnly"))->Value.toBool()) << "one provider shows its rows";
    // -1 stands for all providers. ProviderName still holds the earlier name, so the header text
    // must be decided by the ID; the summary switch now takes effect as set.
    report.ProviderID = -1;
    ASSERT_TRUE(report.PrepareDatasets(0));
    EXPECT_EQ(report.FindParam(QStringLiteral("ProviderDesc"))->Value.toString(), QStringLiteral("All Providers"));
    EXPECT_TRUE(report.FindParam(QStringLiteral("ShowSummaryOnly"))->Value.toBool());

    TStringList lines;
    // The export name is returned even when there are no rows, while the list stays empty without
    // so much as a heading line.
    EXPECT_EQ(report.ExportData(lines), QStringLiteral("Payroll"));
    EXPECT_EQ(lines.Count(), 0) << "no answer, nothing to export";
    ASSERT_TRUE(R.Last(QStringLiteral("PayrollExp")));
    // The export query takes the same four parameters in the same order as the report's own query.
    EXPECT_EQ(R.Last(QStringLiteral("PayrollExp"))->Params,
              (QStringList{"StartDate", "EndDate", "HoursInPayPeriod", "ProviderID"}));
}
