/*
 * Keeps one program-wide map of invoice styles by number and creates style objects from it.
 * Listing, lookup, creation and overrides all go through Registry(), which registers the built-in
 * styles on first use. The base style class supplies defaults and query helpers for derived
 * styles, and an override object swaps one entry for as long as it lives.
 */
#include "Billing/KalmoraInvoiceStyle.h"

#include "Catalogue/KalmoraServices.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraUtils.h"
#include "MemTable.h"
#include "StringList.h"

#include <map>

namespace KalmoraInvoiceStyleLocal {
struct TRegistry
{
    // Keyed by the zero-padded number, so iteration runs in style order.
    std::map<QString, TKalmoraInvoiceStyleClass> Classes;
    bool Loaded = false;
};

// A function-local static is built on first call, so registrations made during static
// initialization in other files find it ready.
TRegistry &Store()
{
    static TRegistry registry;
    return registry;
}

// The program's own styles come first, so that they win over any later
// registration of their numbers.
std::map<QString, TKalmoraInvoiceStyleClass> &Registry()
{
    TRegistry &r = Store();
    if (!r.Loaded) {
        // Set before the two calls, because a registration made through RegisterInvoiceStyle comes
        // back into this function and would otherwise recurse without end.
        r.Loaded = true;
        RegisterGenericInvoiceStyles();
        RegisterUSInvoiceStyles();
    }
    return r.Classes;
}

QString Key(int AStyleID)
{
    // Style 7 becomes "07" and sorts before "12". Text order matches number order only up to 99,
    // since "100" sorts before "11".
    return QString::asprintf("%2.2d", AStyleID);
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

// Empties both lists, so a derived style has to call this before adding its own entries.
QString TKalmoraInvoiceStyle::Process(TStrings *ADataSets, TStrings *AParameters)
{
    ADataSets->Clear();
    AParameters->Clear();
    const int country = KalmoraCustomResources ? KalmoraCustomResources->CountryID() : 0;
    AParameters->Add(QStringLiteral("CountryID=") + QString::number(country));
    return QString();
}

TMemTable *TKalmoraInvoiceStyle::CreateTable(const QString &AService, const QString &AFunc)
{
    // The leading :: reaches the global function; without it this method would call itself.
    TMemTable *t = ::CreateTable(AService, AFunc);
    if (!t->Active())
        t->Open();
    return t;
}

TDataSet *TKalmoraInvoiceStyle::CreateQuery(const QString &AService, const QString &AFunc, const QStringList &AParams,
                                            const QVariantList &AValues)
{
    return KalmoraCustomResources->CreateQuery(AService, AFunc, AParams, AValues);
}

TDataSet *TKalmoraInvoiceStyle::OpenQuery(const QString &AService, const QString &AFunc, const QStringList &AParams,
                                          const QVariantList &AValues)
{
    return KalmoraCustomResources->OpenQuery(AService, AFunc, AParams, AValues);
}

void RegisterInvoiceStyle(const TKalmoraInvoiceStyleClass &AClass)
{
    // try_emplace leaves an existing entry alone, so the first registration of a number wins.
    KalmoraInvoiceStyleLocal::Registry().try_emplace(KalmoraInvoiceStyleLocal::Key(AClass.StyleID), AClass);
}

void GetInvoiceStyleList(TStrings *AList)
{
    if (!AList)
        return;
    TStringList lines;
    // A style without an Enabled test counts as enabled. The lines start with the name, so the
    // sort below orders them by name, not number.
    for (const auto &[key, style] : KalmoraInvoiceStyleLocal::Registry())
        if (!style.Enabled || style.Enabled())
            lines.Add(GetInvoiceStyleName(style.StyleID) + QLatin1Char('=') + QString::number(style.StyleID));
    lines.Sort();
    AList->Clear();
    AList->AddStrings(lines);
}

QStringList InvoiceStyleLines()
{
    TStringList list;
    GetInvoiceStyleList(&list);
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i)
        lines << list.Strings(i);
    return lines;
}

const TKalmoraInvoiceStyleClass *FindInvoiceStyleClass(int AStyleID)
{
    const auto &registry = KalmoraInvoiceStyleLocal::Registry();
    const auto it = registry.find(KalmoraInvoiceStyleLocal::Key(AStyleID));
    return it == registry.end() ? nullptr : &it->second;
}

std::unique_ptr<TKalmoraInvoiceStyle> CreateInvoiceStyle(int AStyleID, int ABatchID, const QString &AInvoiceNumber)
{
    const TKalmoraInvoiceStyleClass *style = FindInvoiceStyleClass(AStyleID);
    // A disabled style is refused here although FindInvoiceStyleClass still finds it.
    if (!style || !style->Create || (style->Enabled && !style->Enabled()))
        return nullptr;
    return style->Create(ABatchID, AInvoiceNumber);
}

TKalmoraInvoiceStyleOverride::TKalmoraInvoiceStyleOverride(const TKalmoraInvoiceStyleClass &AClass)
    : FStyleID(AClass.StyleID)
{
    auto &registry = KalmoraInvoiceStyleLocal::Registry();
    const QString key = KalmoraInvoiceStyleLocal::Key(FStyleID);
    if (const auto it = registry.find(key); it != registry.end())
        FDisplaced = std::make_unique<TKalmoraInvoiceStyleClass>(it->second);
    // Replaces the entry outright, where try_emplace would keep the old one.
    registry.insert_or_assign(key, AClass);
}

// Puts back the saved entry, or removes the number if it had none. Overlapping overrides of one
// number must therefore end in reverse order.
TKalmoraInvoiceStyleOverride::~TKalmoraInvoiceStyleOverride()
{
    auto &registry = KalmoraInvoiceStyleLocal::Registry();
    const QString key = KalmoraInvoiceStyleLocal::Key(FStyleID);
    if (FDisplaced)
        registry.insert_or_assign(key, *FDisplaced);
    else
        registry.erase(key);
}
