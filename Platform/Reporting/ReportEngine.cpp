/*
 * Holds a report's template, functions, datasets, variables and cross-tab values, and turns them
 * into prepared pages. Loading parses the template against the registered functions, so those come
 * first; PrepareReport then hands the report itself to a runner, which reads this state as a
 * friend. Template loads and dataset changes raise FGeneration, while paper, variable and
 * cross-tab changes leave it alone. Names of datasets and variables are compared without regard to
 * case.
 */
#include "ReportEngine.h"

#include "DB.h"
#include "ReportError.h"
#include "ReportExpression.h"
#include "ReportFunctions.h"
#include "ReportLayout.h"
#include "ReportPages.h"
#include "ReportTemplate.h"

#include <QFile>
#include <QFileInfo>

TKReport::TKReport(QObject *Parent)
    : QObject(Parent), FTemplate(std::make_unique<TKReportTemplate>()), FFunctions(std::make_unique<TKReportFunctions>()),
      FPages(std::make_unique<TKPreparedPages>())
{
}

TKReport::~TKReport() = default;

void TKReport::LoadFromXml(const QByteArray &Xml, const QString &TemplateName)
{
    // An empty argument keeps the name already set. The template's own name is taken after the
    // load, and just when there is still none.
    if (!TemplateName.isEmpty())
        FTemplateName = TemplateName;
    FTemplate->Load(Xml, FFunctions.get(), FTemplateName);
    if (FTemplateName.isEmpty())
        FTemplateName = FTemplate->Name;
    ++FGeneration;
}

void TKReport::LoadFromFile(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EReportError(QStringLiteral("Cannot open template \"%1\"").arg(FileName));
    // A name set earlier wins over the file's; otherwise "orders.v2.xml" gives "orders.v2".
    LoadFromXml(f.readAll(), FTemplateName.isEmpty() ? QFileInfo(FileName).completeBaseName() : FTemplateName);
}

void TKReport::SetPaper(const QString &Paper, bool Landscape)
{
    // Looked up before a page is touched, so an unknown paper leaves the template as it was.
    bool known = false;
    const QSizeF size = TKReportTemplate::PaperSize(Paper, &known);
    if (!known)
        throw EReportError(QStringLiteral("Unknown paper \"%1\"").arg(Paper));
    for (auto &p : FTemplate->Pages) {
        p->Paper = Paper;
        p->Size = size;
        p->Landscape = Landscape;
    }
}

QString TKReport::ComponentName(const QString &UserName)
{
    QString n = UserName;
    n.replace(u'.', u'_');
    return QStringLiteral("ds_") + n;
}

void TKReport::AddDataSet(const QString &UserName, TDataSet *DataSet, bool CloseAtEnd)
{
    // Replaces an entry of the same name in any case; with a null DataSet the call is a plain
    // removal.
    RemoveDataSet(UserName);
    if (DataSet)
        FDataSets.push_back({UserName, DataSet, CloseAtEnd});
    ++FGeneration;
}

void TKReport::RemoveDataSet(const QString &UserName)
{
    FDataSets.erase(std::remove_if(FDataSets.begin(), FDataSets.end(),
                                   [&](const DataSetEntry &e) { return e.UserName.compare(UserName, Qt::CaseInsensitive) == 0; }),
                    FDataSets.end());
    ++FGeneration;
}

void TKReport::ClearDataSets()
{
    FDataSets.clear();
    ++FGeneration;
}

TDataSet *TKReport::FindDataSet(const QString &Name) const
{
    // The first match in order of registration wins: "A.B" and "A_B" share the component name
    // "ds_A_B".
    for (const auto &e : FDataSets)
        if (e.UserName.compare(Name, Qt::CaseInsensitive) == 0 || ComponentName(e.UserName).compare(Name, Qt::CaseInsensitive) == 0)
            return e.DataSet;
    return nullptr;
}

QStringList TKReport::DataSetNames() const
{
    QStringList out;
    for (const auto &e : FDataSets)
        out << e.UserName;
    return out;
}

void TKReport::SetVariable(const QString &Category, const QString &Name, const QVariant &Value)
{
    for (auto &v : FVariables)
        if (v.Name.compare(Name, Qt::CaseInsensitive) == 0) {
            // The entry keeps its place and the spelling of its name; category and value are
            // replaced.
            v.Category = Category;
            v.Value = Value;
            return;
        }
    FVariables.push_back({Category, Name, Value});
}

void TKReport::ClearVariables()
{
    FVariables.clear();
}

void TKReport::AddCrossTabValue(const QString &CrossTab, const QVariant &Row, const QVariant &Column,
                                const QVariant &Value)
{
    FCrossTabValues.push_back({CrossTab, Row, Column, Value});
}

void TKReport::ClearCrossTabValues()
{
    FCrossTabValues.clear();
}

bool TKReport::PrepareReport(bool Append)
{
    if (FTemplate->Pages.empty())
        throw EReportError(QStringLiteral("No template is loaded"));
    // A Cancel from before the run is forgotten here.
    FCancelled = false;
    if (!Append)
        FPages->Clear();
    if (OnBeginDoc)
        OnBeginDoc();
    if (OnProgress)
        OnProgress(TKReportProgress::Start, 0);
    bool ok = true;
    std::vector<int> totals;
    try {
        if (FTemplate->UsesTotalPages()) {
            // First pass only counts pages (per page-number segment).
            TKPreparedPages scratch;
            // This pass runs the whole template into pages that are thrown away; its counts then
            // feed the real run below.
            TKReportRunner counter(*this, scratch, nullptr);
            counter.KeepOpen = true;
            counter.Run();
            totals = counter.SegmentCounts();
        }
        TKReportRunner runner(*this, *FPages, FTemplate->UsesTotalPages() ? &totals : nullptr);
        ok = runner.Run();
    } catch (const TKReportRunner::Cancelled &) {
        // A cancelled run ends as a normal one does, with Stop and OnEndDoc, but returns false.
        ok = false;
    } catch (...) {
        // A failed run also reports Stop and OnEndDoc before the error goes on to the caller.
        if (OnProgress)
            OnProgress(TKReportProgress::Stop, FPages->Count());
        if (OnEndDoc)
            OnEndDoc();
        throw;
    }
    if (OnProgress)
        OnProgress(TKReportProgress::Stop, FPages->Count());
    if (OnEndDoc)
        OnEndDoc();
    return ok;
}
