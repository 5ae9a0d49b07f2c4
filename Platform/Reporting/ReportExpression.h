// Expressions of report templates: parsed once when a template loads, then
// evaluated per row against the engine's datasets, variables and aggregates.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class TDataSet;
class TField;
class TKReportFunctions;

enum class TKExprKind { Literal, Name, Field, Unary, Binary, Call, Aggregate };

// What an aggregate counts over when its band names no other scope.
enum class TKAggregateFunc { Sum, Count, Min, Max, Avg };

struct TKExpr
{
    TKExprKind Kind = TKExprKind::Literal;
    QVariant Value;              // literal
    QString Name;                // name, function, dataset (for a field)
    QString FieldName;           // field of a dataset reference
    int Op = 0;                  // operator token
    int Line = 0;                // template line, for errors
    int Builtin = -1;            // index of a built-in function
    int AggregateId = -1;        // slot of an aggregate in the engine
    TKAggregateFunc Aggregate = TKAggregateFunc::Sum;
    std::vector<std::unique_ptr<TKExpr>> Args;
    // Field lookup cache, refreshed when the engine's dataset generation moves.
    mutable TField *CachedField = nullptr;
    mutable TDataSet *CachedDataSet = nullptr;
    mutable quint64 CachedGeneration = 0;
};

using TKExprPtr = std::unique_ptr<TKExpr>;

// What evaluation needs of the engine.
class TKExprContext
{
public:
    virtual ~TKExprContext() = default;
    // A name that is neither a field nor a function: variable or Page, Line...
    virtual QVariant NameValue(const TKExpr &node) = 0;
    virtual QVariant FieldValue(const TKExpr &node) = 0;
    virtual QVariant AggregateValue(const TKExpr &node) = 0;
    virtual QVariant CallUser(const TKExpr &node, const QVariantList &args) = 0;
};

// Parses Text; names the line and the fault on a syntax error or an unknown
// function (EReportError). Functions: the built-ins, then Registered.
TKExprPtr ParseReportExpression(const QString &Text, int Line, const TKReportFunctions *Registered);
// Splits "Total: [SUM(x)] of [COUNT()]" into literal text and bracketed parts;
// "[[" stands for a literal bracket.
struct TKTextPart
{
    QString Literal;
    TKExprPtr Expr;
};
std::vector<TKTextPart> ParseReportText(const QString &Text, int Line, const TKReportFunctions *Registered);

QVariant EvaluateReportExpression(const TKExpr &Node, TKExprContext &Context);

// Shared value rules.
namespace ReportValues {
bool IsTrue(const QVariant &v);
// Mask by kind of value: dates through the date letters, "%m"/"%d"/"%.2f"
// formats, number masks ("#,##0.00"); an empty mask gives the plain text.
QString FormatValue(const QString &Mask, const QVariant &Value);
QString ToText(const QVariant &v);
QVariant Add(const QVariant &a, const QVariant &b);
int Compare(const QVariant &a, const QVariant &b);
bool IsNumber(const QVariant &v);
} // namespace ReportValues

// Walks every node of the tree.
template <class F>
void ForEachReportExpr(const TKExpr &Node, F &&f)
{
    f(Node);
    for (const auto &a : Node.Args)
        if (a)
            ForEachReportExpr(*a, f);
}
