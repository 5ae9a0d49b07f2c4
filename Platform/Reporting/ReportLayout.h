// One run of a template: walks the bands over the datasets and lays the
// result out on prepared pages. Internal to the engine.
#pragma once

#include "ReportExpression.h"
#include "ReportPages.h"

#include <QHash>
#include <QVariant>

#include <map>
#include <memory>
#include <vector>

class TKReport;
class TDataSet;
struct TKReportBand;
struct TKReportGroup;
struct TKReportObject;
struct TKReportPage;

class TKReportRunner : public TKExprContext
{
public:
    struct Cancelled {};

    // Totals: pages per page-number segment from a first pass, or nullptr.
    TKReportRunner(TKReport &Report, TKPreparedPages &Out, const std::vector<int> *Totals);
    ~TKReportRunner() override;

    // False when cancelled (also signalled by throwing Cancelled).
    bool Run();
    // The counting pass before the output: the datasets stay open, so the
    // output reads the same rows (a closed in-memory table comes back empty,
    // a reopened query without the caller's edits).
    bool KeepOpen = false;
    const std::vector<int> &SegmentCounts() const { return FSegmentCounts; }

    QVariant NameValue(const TKExpr &node) override;
    QVariant FieldValue(const TKExpr &node) override;
    QVariant AggregateValue(const TKExpr &node) override;
    QVariant CallUser(const TKExpr &node, const QVariantList &args) override;

    // A band's objects evaluated and measured, positioned relative to the band.
    struct Built
    {
        std::vector<TKPreparedObject> Objects;
        std::vector<char> Splittable;
        double Height = 0;
        TKExportRow Row;
        bool HasRow = false;
    };

private:
    enum class AggScope { Group, Page, Report, Run };
    struct Aggregate
    {
        TKExpr *Node = nullptr;
        const TKReportBand *DataBand = nullptr;
        const TKReportGroup *Group = nullptr;
        AggScope Scope = AggScope::Report;
        QVariant Sum, Min, Max;
        qint64 Count = 0;
        void Reset()
        {
            Sum = Min = Max = QVariant();
            Count = 0;
        }
    };
    struct ColumnState
    {
        int Cell = 0;
        double Top = 0;
        int MaxRow = 0;
        double RowHeight = 0; // across: the current row's tallest cell
        bool Started = false;
    };

    TKReport &R;
    TKPreparedPages &Out;
    const std::vector<int> *Totals;
    std::vector<int> FSegmentCounts;
    int FirstPageIndex = 0;

    const TKReportPage *Page = nullptr;
    bool PageOpen = false;
    bool FirstPageOfTemplatePage = true;
    double Y = 0, Bottom = 0, X0 = 0, ContentTop = 0, ContentWidth = 0;
    double OffsetX = 0, OffsetY = 0;
    int PageNo = 0;
    int Segment = -1;
    bool ResetPending = false;
    qint64 DataRows = 0;
    bool InFixedBand = false;
    // The last row printed on the open page, which its footers show.
    TDataSet *PageLastDataSet = nullptr;
    int PageLastRecNo = 0;

    const TKReportObject *CurObject = nullptr;
    const TKReportBand *CurBand = nullptr;
    std::map<const TKReportBand *, int> Lines;
    std::vector<Aggregate> Aggs;
    std::map<const TKReportBand *, std::vector<int>> AggsByBand;
    std::vector<const TKReportGroup *> OpenGroups;
    std::map<QString, std::shared_ptr<TKExpr>> VarCache;
    std::vector<TDataSet *> Opened;
    QHash<const TKReportBand *, std::shared_ptr<QHash<QString, std::vector<int>>>> DetailIndex;

    [[noreturn]] void Fail(const QString &what, int line) const;
    TDataSet *DataSetOrFail(const QString &name, int line);
    TDataSet *OpenDataSet(TDataSet *ds);
    void CheckCancel();

    void SetupAggregates();
    void CollectAggregates(const TKReportBand *band, const TKReportBand *dataBand, const TKReportGroup *group, AggScope scope);
    void Accumulate(const TKReportBand *dataBand);
    void ResetAggregates(AggScope scope, const TKReportGroup *group = nullptr, const TKReportBand *band = nullptr);

    void RunPage(const TKReportPage &page);
    double Offset(const TKExpr *AExpr, double AUnitFactor);
    void NewPage(bool forGroupReset = false);
    void EndPage();
    TKPreparedPage &Current() { return Out.Pages.back(); }
    bool PageHasContent() const;

    bool BandVisible(const TKReportBand *band);
    Built Build(const TKReportBand *band, double width);
    void BuildObject(const TKReportObject &o, Built &b, double bandWidth);
    // Text and rich text answer whether the object may split across pages.
    bool BuildText(const TKReportObject &o, TKPreparedObject &po, Built &b);
    bool BuildRich(const TKReportObject &o, TKPreparedObject &po, Built &b);
    void BuildPicture(const TKReportObject &o, TKPreparedObject &po);
    void BuildCrossTab(const TKReportObject &o, Built &b);
    void Emit(Built &b, double x, double y);
    // Places a band at the cursor, breaking pages (and splitting) as needed.
    void Place(const TKReportBand *band, double minFollowing = 0);
    void PlaceFixed(const TKReportBand *band, double y);
    void PlacePdfPages(const TKReportBand *band);

    void RunData(const TKReportBand *band, const QVariantList &masterValues);
    std::vector<int> DataRowNumbers(const TKReportBand *band, TDataSet *ds, const QVariantList &masterValues);
    void CloseGroups(const TKReportBand *band, int from);
    void RunDetails(const TKReportBand *band, TDataSet *ds);
    void PlaceCell(const TKReportBand *band, ColumnState &state);
    std::vector<int> DetailRows(const TKReportBand *band, TDataSet *ds, const QVariantList &masterValues);
    void RepeatGroupHeaders();
    void PrintGroupHeader(const TKReportGroup *g, const TKReportBand *dataBand, int level);
};
