#include "KalmoraScreenActions.h"

#include <iterator>
#include <vector>

namespace KalmoraScreenActionsLocal {

using namespace KalmoraScreenActions;

constexpr const TKalmoraScreenAction *Declared[] = {
    &ClientDeleteContacts, &ClientDeleteDiagnoses, &ClientDeleteMeasures, &ClientDeleteProviders,
    &ClientDeleteTreatmentPlans,
};

constexpr const char *FullyDeclared[] = {nullptr};

// The core entries and those each area's header lists.
const std::vector<const TKalmoraScreenAction *> &AllDeclared()
{
    static const std::vector<const TKalmoraScreenAction *> all = [] {
        std::vector<const TKalmoraScreenAction *> v(std::begin(Declared), std::end(Declared));
        v.insert(v.end(), std::begin(RecordsDeclared), std::end(RecordsDeclared));
        return v;
    }();
    return all;
}

bool FullyDeclaredIn(const std::span<const char *const> AScreens, const QString &AScreen)
{
    for (const char *screen : AScreens)
        if (screen && AScreen == QLatin1String(screen))
            return true;
    return false;
}

bool Listed(const char *const (&AList)[4], const QString &AName)
{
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
    return KalmoraScreenActionsLocal::AllDeclared();
}

const TKalmoraScreenAction *KalmoraFindScreenAction(const QString &AName)
{
    const qsizetype dot = AName.indexOf(u'.');
    return dot < 0 ? nullptr : KalmoraFindScreenAction(AName.left(dot), AName.mid(dot + 1));
}

const TKalmoraScreenAction *KalmoraFindScreenAction(const QString &AScreen, const QString &AAction)
{
    for (const TKalmoraScreenAction *a : KalmoraScreenActionsLocal::AllDeclared())
        if (AScreen == QLatin1String(a->Screen) && AAction == QLatin1String(a->Action))
            return a;
    return nullptr;
}

bool KalmoraScreenFullyDeclared(const QString &AScreen)
{
    using namespace KalmoraScreenActionsLocal;
    return FullyDeclaredIn(FullyDeclared, AScreen) || FullyDeclaredIn(RecordsFullyDeclared, AScreen);
}
