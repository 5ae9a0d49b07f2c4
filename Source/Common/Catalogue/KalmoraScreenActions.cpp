/*
 * Joins the action lists of the separate areas into one array at compile time and answers lookups
 * from it by a linear search. The one-string lookup splits its argument and passes the halves to
 * the two-string one, so both search the same array. Screen and action names must match in case,
 * while functions and tables match in either case.
 */
#include "KalmoraScreenActions.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace KalmoraScreenActionsLocal {

using namespace KalmoraScreenActions;

constexpr const TKalmoraScreenAction *Core[] = {
    &ClientDeleteContacts, &ClientDeleteDiagnoses, &ClientDeleteMeasures, &ClientDeleteProviders,
    &ClientDeleteTreatmentPlans,
};

// The areas' lists, one after the other.
template <class T, std::size_t... N>
constexpr auto Concatenated(const T (&...ALists)[N])
{
    // The array is as long as the lists together, and the fold copies them left to right, so
    // entries keep the argument order.
    std::array<T, (N + ...)> all{};
    auto at = all.begin();
    ((at = std::copy(std::begin(ALists), std::end(ALists), at)), ...);
    return all;
}

constexpr auto Declared =
    Concatenated(Core, RecordsDeclared, KalmoraScheduleScreenActions::Declared, KalmoraClinicalScreenActions::Declared);

// C++ has no zero-length arrays, so an empty list holds one null, which KalmoraScreenFullyDeclared
// skips.
constexpr const char *CoreFullyDeclared[] = {nullptr};
constexpr auto FullyDeclared =
    Concatenated(CoreFullyDeclared, RecordsFullyDeclared, KalmoraScheduleScreenActions::FullyDeclared,
                 KalmoraClinicalScreenActions::FullyDeclared);

bool Listed(const char *const (&AList)[4], const QString &AName)
{
    // An entry naming one function leaves the other three slots null.
    for (const char *name : AList)
        if (name && AName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace KalmoraScreenActionsLocal

QString TKalmoraScreenAction::Name() const
{
    return QLatin1String(Screen) + u'.' + QLatin1String(Action);
}

bool TKalmoraScreenAction::Reaches(const QString &AFunction) const
{
    return KalmoraScreenActionsLocal::Listed(Functions, AFunction);
}

bool TKalmoraScreenAction::Writes(const QString &ATable) const
{
    return KalmoraScreenActionsLocal::Listed(Tables, ATable);
}

std::span<const TKalmoraScreenAction *const> KalmoraDeclaredActions()
{
    return KalmoraScreenActionsLocal::Declared;
}

const TKalmoraScreenAction *KalmoraFindScreenAction(const QString &AName)
{
    // Splits at the first dot: "M_0_1.actDeleteContacts" gives "M_0_1" and "actDeleteContacts". A
    // later dot stays in the action's part.
    const qsizetype dot = AName.indexOf(u'.');
    return dot < 0 ? nullptr : KalmoraFindScreenAction(AName.left(dot), AName.mid(dot + 1));
}

const TKalmoraScreenAction *KalmoraFindScreenAction(const QString &AScreen, const QString &AAction)
{
    for (const TKalmoraScreenAction *a : KalmoraScreenActionsLocal::Declared)
        if (AScreen == QLatin1String(a->Screen) && AAction == QLatin1String(a->Action))
            return a;
    return nullptr;
}

bool KalmoraScreenFullyDeclared(const QString &AScreen)
{
    for (const char *screen : KalmoraScreenActionsLocal::FullyDeclared)
        if (screen && AScreen == QLatin1String(screen))
            return true;
    return false;
}
