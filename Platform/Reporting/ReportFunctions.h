// Functions a program registers for its templates: a declaration text in the
// template language's own form, a category and a description for the
// designer. Every call goes through one handler with the function's name.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

struct TKReportFunctionParam
{
    QString Name;
    QString Type;
    bool HasDefault = false;
    QVariant Default;
};

struct TKReportFunction
{
    QString Declaration;
    QString Category;
    QString Description;
    QString Name;
    QString ResultType; // empty for a procedure
    std::vector<TKReportFunctionParam> Params;
    int RequiredCount() const;
};

class TKReportFunctions
{
public:
    using THandler = std::function<QVariant(const QString &Name, const QVariantList &Args)>;

    // Parses "function Name(A: string; const B, C: Integer = 0): String;".
    // Raises EReportError on a declaration it cannot read.
    const TKReportFunction &Register(const QString &Declaration, const QString &Category,
                                     const QString &Description);
    // By name in any letter case; nullptr when unknown.
    const TKReportFunction *Find(const QString &Name) const;
    const std::vector<TKReportFunction> &Items() const { return FItems; }
    void Clear() { FItems.clear(); }

    // Called with the declared name and every argument (defaults filled in).
    THandler OnCall;

    static TKReportFunction ParseDeclaration(const QString &Declaration);

private:
    std::vector<TKReportFunction> FItems;
};
