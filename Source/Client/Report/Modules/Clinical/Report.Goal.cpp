/*
 * Turns a start date and a period type into seven period starts and an end date, and sends them
 * with the chosen filters to the queries behind both the printed report and the export.
 * PeriodDates settles the dates and QueryParams sets them beside the filters as matching name and
 * value lists. PrepareDatasets and ExportData both go through these two, so paper and export ask
 * GoalAnalysis with the same parameters. Printing also adds header texts and the summary dataset,
 * while the export writes a heading line and then one line per row.
 */
#include "Modules/Clinical/Report.Goal.h"

#include "FieldValue.h"
#include "DB.h"
#include "FieldFormat.h"
#include "Kit/KalmoraReportResources.h"
#include "Kit/Report.Export.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <memory>

namespace ReportGoalLocal {

using FieldValue::Text;

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);

} // namespace ReportGoalLocal

// The match is exact and case-sensitive, so a lower-case or padded code also ends in the empty
// text.
QString GoalTermText(const QString &ATerm)
{
    if (ATerm == QLatin1String("L"))
        return QStringLiteral("Long");
    if (ATerm == QLatin1String("S"))
        return QStringLiteral("Short");
    return QString();
}

QString PeriodColumnTitle(const QDate &ADate)
{
    return FieldFormat::DisplayDate(ADate) + QStringLiteral(" %");
}

// Each start is counted from AStart itself, not from the start before it, so a short month does
// not pull the later ones back: monthly from 31 January gives the last day of February, then 31
// March again.
std::optional<TKalmoraCustomGoalReport::TPeriods> TKalmoraCustomGoalReport::PeriodDates(const QDate &AStart,
                                                                                      const QString &ADateType)
{
    const bool weekly = ADateType == QLatin1String("W");
    if (!weekly && ADateType != QLatin1String("M"))
        return std::nullopt;
    TPeriods p;
    // QDate::addMonths takes the month's last day when the day does not exist there.
    for (int i = 0; i < 7; ++i)
        p.Starts[std::size_t(i)] = weekly ? AStart.addDays(7 * i) : AStart.addMonths(i);
    // The end is the last day of the seventh period, itself included: seven weeks are 49 days, so
    // the start plus 48; monthly from 1 January it is 1 August less one day, 31 July.
    p.End = weekly ? AStart.addDays(48) : AStart.addMonths(7).addDays(-1);
    return p;
}

// Names and values pair by position, so a parameter added to one list needs its value at the same
// place in the other. Starts[0] goes out as StartDate1 and Starts[6] as StartDate7; the report's
// own ID travels as ActionID.
std::pair<QStringList, QVariantList> TKalmoraCustomGoalReport::QueryParams(const TPeriods &APeriods)
{
    QStringList names;
    QVariantList values;
    for (int i = 0; i < 7; ++i) {
        names << QStringLiteral("StartDate%1").arg(i + 1);
        values << APeriods.Starts[std::size_t(i)];
    }
    names << QStringLiteral("EndDate") << QStringLiteral("ClientID") << QStringLiteral("ClientStatusID")
          << QStringLiteral("DiagnosisID") << QStringLiteral("ProviderID") << QStringLiteral("DivisionID")
          << QStringLiteral("LocationID") << QStringLiteral("ActionID") << QStringLiteral("UserID");
    values << APeriods.End << ClientID << ClientStatusID << DiagnosisID << ProviderID << DivisionID << LocationID
           << ReportID() << Resources()->Session().UserID;
    return {names, values};
}

void TKalmoraCustomGoalReport::AddDescriptions()
{
    QString location = QStringLiteral("Location: ") + LocationName;
    // For -1 the name decides: an empty one leaves the header text empty, any other shows as "All
    // Locations". A single location shows its name after the prefix.
    if (LocationID == -1)
        location = LocationName.isEmpty() ? QString() : QStringLiteral("All Locations");
    const std::pair<const char *, QString> texts[] = {
        {"ClientDesc", FilterText(ClientID, QStringLiteral("All Clients"), QStringLiteral("Client: "), ClientName)},
        {"ClientStatusDesc",
         FilterText(ClientStatusID, QStringLiteral("All Status"), QStringLiteral("Client Status: "), ClientStatusName)},
        {"DiagnosisDesc",
         FilterText(DiagnosisID, QStringLiteral("All Diagnostic Codes"), QStringLiteral("Diagnostic Code: "), DiagnosisCode)},
        {"ProviderDesc", FilterText(ProviderID, QStringLiteral("All Providers"), QStringLiteral("Provider: "), ProviderName)},
        {"DivisionDesc", FilterText(DivisionID, QStringLiteral("All Divisions"), QStringLiteral("Division: "), DivisionName)},
        {"LocationDesc", location},
    };
    for (const auto &[name, text] : texts)
        AddParam(QLatin1String(name), rptString, text);
}

bool TKalmoraCustomGoalReport::PrepareDatasets(int ABatchIndex)
{
    using namespace ReportGoalLocal;
    // Worked out before the base call, so a date type other than W or M returns false before a
    // parameter or dataset is added.
    const std::optional<TPeriods> periods = PeriodDates(StartDate, DateType);
    if (!Resources() || !periods)
        return false;
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    UseChosenTitleLocation(LocationID, false);
    // The template's first start is plain StartDate, while the query calls it StartDate1; the loop
    // adds StartDate2 to StartDate7.
    AddParam(QStringLiteral("StartDate"), rptDate, periods->Starts[0]);
    for (int i = 1; i < 7; ++i)
        AddParam(QStringLiteral("StartDate%1").arg(i + 1), rptDate, periods->Starts[std::size_t(i)]);
    AddParam(QStringLiteral("EndDate"), rptDate, periods->End);
    AddParam(QStringLiteral("DateType"), rptString, DateType);
    AddDescriptions();
    const auto [names, values] = QueryParams(*periods);
    // Detail and summary take the same two lists, which keeps both on the same periods and
    // filters.
    AddDataSet(QStringLiteral("Goal"), CreateQuery(ServiceReport, QStringLiteral("GoalAnalysis"), names, values));
    AddDataSet(QStringLiteral("GoalSum"), CreateQuery(ServiceReport, QStringLiteral("GoalAnalysisSummary"), names, values));
    return answer;
}

QString TKalmoraCustomGoalReport::ExportData(TStrings &Dta)
{
    using namespace ReportGoalLocal;
    using Q = TKalmoraExportQuoting;
    // The base call supplies the name that every path returns; the early returns add no heading or
    // rows of this report.
    const QString name = TKalmoraCustomReport::ExportData(Dta);
    const std::optional<TPeriods> periods = PeriodDates(StartDate, DateType);
    if (!Resources() || !periods)
        return name;
    const auto [names, values] = QueryParams(*periods);
    // The pointer owns the dataset and frees it on every way out, an exception included.
    const std::unique_ptr<TDataSet> ds(OpenQuery(ServiceReport, QStringLiteral("GoalAnalysis"), names, values));
    if (!ds)
        return name;
    // Columns and cells match by position: 3 here, 5 fixed, 7 for the periods and 2 at the end
    // make 17, and each row below fills 7, 8 and 2 cells in the same order.
    std::vector<TKalmoraExportColumn> columns{{QStringLiteral("Client"), Q::Bare, Q::Quoted},
                                              {QStringLiteral("Diag Code 1"), Q::Quoted, Q::Quoted},
                                              {QStringLiteral("Provider"), Q::Bare, Q::Quoted}};
    for (const char *title : {"Goal Code", "Goal Description", "Short/Long", "Target %", "Initial %"})
        columns.push_back({QLatin1String(title), Q::Quoted, Q::Quoted});
    for (const QDate &start : periods->Starts)
        columns.push_back({PeriodColumnTitle(start), Q::Quoted, Q::Quoted});
    for (const char *title : {"Increase/Decrease %", "Met"})
        columns.push_back({QLatin1String(title), Q::Quoted, Q::Quoted});
    Dta.Add(KalmoraExportHeader(columns));
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QStringList cells{Text(*ds, "CLIENT_NAME"),      Text(*ds, "DIAG_CODE1"),     Text(*ds, "PROVIDER_NAME"),
                          Text(*ds, "GOAL_CODE"),        Text(*ds, "GOAL_DESCRIPTION"), GoalTermText(Text(*ds, "GOAL_TERM")),
                          Text(*ds, "TARGET_PERCENT")};
        // Eight passes for seven periods: PERCENT0 falls under "Initial %", PERCENT1 to PERCENT7
        // under the period columns.
        for (int i = 0; i <= 7; ++i)
            cells << Text(*ds, QStringLiteral("PERCENT%1").arg(i).toLatin1().constData());
        // Only the text "1" in MET_ID counts as met; any other text gives the wording for false.
        cells << Text(*ds, "INC_DEC_PERCENT")
              << TKalmoraCustomReportResources::GetBoolString(Text(*ds, "MET_ID") == QLatin1String("1"));
        Dta.Add(KalmoraExportLine(columns, cells));
    }
    return name;
}
