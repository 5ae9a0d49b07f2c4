/*
 * Reads function declarations such as "function F(A: string; B: Integer = 0): String;" into
 * records and keeps them in one list searched by name without regard to case. Registering parses
 * the text first and touches the list only after that succeeds, so a declaration that cannot be
 * read leaves the list as it was. Defaults pass through the report expression parser and are
 * stored as plain values, so a caller can fill them in without evaluating anything.
 */
#include "ReportFunctions.h"

#include "Currency.h"
#include "ReportError.h"
#include "ReportExpression.h"

#include <QRegularExpression>

// ParseDeclaration admits defaults only at the tail of the list, so this count is also the index
// of the first optional parameter.
int TKReportFunction::RequiredCount() const
{
    int n = 0;
    for (const auto &p : Params)
        if (!p.HasDefault)
            ++n;
    return n;
}

TKReportFunction TKReportFunctions::ParseDeclaration(const QString &Declaration)
{
    // function Name(groups separated by ';'): Result;  or  procedure Name(...);
    static const QRegularExpression head(
        QStringLiteral(R"(^\s*(function|procedure)\s+([A-Za-z_][A-Za-z0-9_]*)\s*(\((.*)\))?\s*(:\s*([A-Za-z_][A-Za-z0-9_]*))?\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Capture 2 is the name, 4 the text between the brackets and 6 the result type, which is empty
    // when no type follows.
    const auto m = head.match(Declaration);
    if (!m.hasMatch())
        throw EReportError(QStringLiteral("cannot read the function declaration \"%1\"").arg(Declaration));
    TKReportFunction f;
    f.Declaration = Declaration;
    f.Name = m.captured(2);
    f.ResultType = m.captured(6);
    const QString params = m.captured(4);
    if (!params.trimmed().isEmpty()) {
        for (QString group : params.split(u';')) {
            group = group.trimmed();
            if (group.isEmpty())
                continue;
            static const QRegularExpression mod(QStringLiteral(R"(^(const|var|out)\s+)"), QRegularExpression::CaseInsensitiveOption);
            group.remove(mod);
            QString defaultText;
            // The default is cut off before the colon is looked for, so a colon inside it is not
            // taken for the type separator: "A: string = 'x:y'" gives the type string and the
            // default 'x:y'.
            const int eq = group.indexOf(u'=');
            if (eq >= 0) {
                defaultText = group.mid(eq + 1).trimmed();
                group = group.left(eq).trimmed();
            }
            const int colon = group.indexOf(u':');
            const QString names = colon >= 0 ? group.left(colon) : group;
            const QString type = colon >= 0 ? group.mid(colon + 1).trimmed() : QString();
            // Names in one group share its type and default: "B, C: Integer = 0" adds two
            // parameters, both defaulting to 0.
            for (const QString &n : names.split(u',')) {
                TKReportFunctionParam p;
                p.Name = n.trimmed();
                p.Type = type;
                if (p.Name.isEmpty())
                    throw EReportError(QStringLiteral("cannot read the function declaration \"%1\"").arg(Declaration));
                if (!defaultText.isEmpty()) {
                    p.HasDefault = true;
                    // Defaults are literals: numbers, quoted text, True, False, Null.
                    auto e = ParseReportExpression(defaultText, 0, nullptr);
                    if (e->Kind == TKExprKind::Literal)
                        p.Default = e->Value;
                    else if (e->Kind == TKExprKind::Unary && e->Args[0]->Kind == TKExprKind::Literal)
                    {
                        // A signed number can arrive as a unary node over a literal. The sign is
                        // folded in here, so "-5" is stored as the value -5, and Currency and
                        // Double values keep their type.
                        const QVariant v = e->Args[0]->Value;
                        const bool neg = defaultText.startsWith(u'-');
                        if (v.metaType() == QMetaType::fromType<Currency>())
                            p.Default = CurrencyToVariant(neg ? -VariantToCurrency(v) : VariantToCurrency(v));
                        else if (v.metaType().id() == QMetaType::Double)
                            p.Default = neg ? -v.toDouble() : v.toDouble();
                        else
                            p.Default = neg ? -v.toLongLong() : v.toLongLong();
                    }
                    else
                        throw EReportError(QStringLiteral("the default of %1 in \"%2\" is no literal").arg(p.Name, Declaration));
                }
                f.Params.push_back(p);
            }
        }
    }
    // A parameter with a default may only be followed by others with one.
    bool seenDefault = false;
    for (const auto &p : f.Params) {
        if (p.HasDefault)
            seenDefault = true;
        else if (seenDefault)
            throw EReportError(QStringLiteral("parameter %1 of \"%2\" needs a default").arg(p.Name, Declaration));
    }
    return f;
}

// A name already present, in whatever letter case, is replaced in place and keeps its position; a
// new one is appended. The reference points into the list's vector, so a later Register that
// appends, or Clear, can invalidate it.
const TKReportFunction &TKReportFunctions::Register(const QString &Declaration, const QString &Category,
                                                    const QString &Description)
{
    TKReportFunction f = ParseDeclaration(Declaration);
    f.Category = Category;
    f.Description = Description;
    size_t index = 0;
    while (index < FItems.size() && FItems[index].Name.compare(f.Name, Qt::CaseInsensitive) != 0)
        ++index;
    if (index < FItems.size())
        FItems[index] = std::move(f);
    else
        FItems.push_back(std::move(f));
    return FItems[index];
}

// The pointer leads into the list's own storage and must not be kept across Register or Clear.
const TKReportFunction *TKReportFunctions::Find(const QString &Name) const
{
    for (const auto &f : FItems)
        if (f.Name.compare(Name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}
