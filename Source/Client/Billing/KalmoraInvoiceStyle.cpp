#include "Billing/KalmoraInvoiceStyle.h"

#include "StringList.h"

#include <map>

namespace KalmoraInvoiceStyleLocal {
// By style number; a map keeps the lookups of a registered class stable.
std::map<int, TKalmoraInvoiceStyleClass> &Registry()
{
    static std::map<int, TKalmoraInvoiceStyleClass> registry;
    return registry;
}
} // namespace KalmoraInvoiceStyleLocal

TKalmoraInvoiceStyle::TKalmoraInvoiceStyle(int ABatchID, const QString &AInvoiceNumber)
    : FBatchID(ABatchID)
    , FInvoiceNumber(AInvoiceNumber)
{
}

TKalmoraInvoiceStyle::~TKalmoraInvoiceStyle() = default;

bool TKalmoraInvoiceStyle::Invalidate(const QString &)
{
    return true;
}

bool TKalmoraInvoiceStyle::Prepared() const
{
    return true;
}

void RegisterInvoiceStyle(const TKalmoraInvoiceStyleClass &AClass)
{
    KalmoraInvoiceStyleLocal::Registry()[AClass.StyleID] = AClass;
}

void UnregisterInvoiceStyle(int AStyleID)
{
    KalmoraInvoiceStyleLocal::Registry().erase(AStyleID);
}

void GetInvoiceStyleList(TStrings *AList)
{
    if (!AList)
        return;
    TStringList lines;
    for (const auto &[id, style] : KalmoraInvoiceStyleLocal::Registry())
        if (!style.Enabled || style.Enabled())
            lines.Add(style.Name + QLatin1Char('=') + QString::number(id));
    lines.Sort();
    AList->Clear();
    AList->AddStrings(lines);
}

const TKalmoraInvoiceStyleClass *FindInvoiceStyleClass(int AStyleID)
{
    const auto &registry = KalmoraInvoiceStyleLocal::Registry();
    const auto it = registry.find(AStyleID);
    return it == registry.end() ? nullptr : &it->second;
}

std::unique_ptr<TKalmoraInvoiceStyle> CreateInvoiceStyle(int AStyleID, int ABatchID, const QString &AInvoiceNumber)
{
    const TKalmoraInvoiceStyleClass *style = FindInvoiceStyleClass(AStyleID);
    if (!style || !style->Create || (style->Enabled && !style->Enabled()))
        return nullptr;
    return style->Create(ABatchID, AInvoiceNumber);
}
