// The program's pictures: every index the screens use has one, pictures come
// from the icon theme's files whatever the desktop's theme, and no two
// meanings of one list share a picture. This program links every screen the
// program registers, so new screens are walked as they arrive.
#include "../ScreenBases/ScreenFixtures.h"
#include "../Security/SecurityRows.h"
#include "DisplayScale.h"
#include "KalmoraClasses.Schedule.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Shell/KalmoraImageTable.h"
#include "Shell/KalmoraMain.h"
#include "Shell/KalmoraModule.h"
#include "Shell/KalmoraModuleMenus.h"
#include "Shell/KalmoraResources.h"
#include "Modules/OrbelCustomModule.h"

#include <QIcon>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

using L = TKalmoraImageList;

QString Describe(L AList, int AIndex)
{
    const TKalmoraImageEntry *e = KalmoraImageEntry(AList, AIndex);
    return QStringLiteral("list %1 index %2 (%3)")
        .arg(int(AList))
        .arg(AIndex)
        .arg(e ? QString::fromLatin1(e->Meaning) : QStringLiteral("no entry"));
}

// Every list the way the data module holds it at a display scale.
struct TLists
{
    explicit TLists(double AScale)
    {
        Resources.ResizeImages(AScale);
    }
    const QList<QImage> &Of(L AList) const
    {
        switch (AList) {
        case L::ToolBars:
            return Resources.imgToolBars;
        case L::Editor:
            return Resources.imgEditor;
        case L::Modules:
            return Resources.imgModules;
        case L::Modules32:
            return Resources.imgModules32;
        case L::Schedule:
            return Resources.imgSchedule;
        case L::CheckBoxes:
            return Resources.imgCheckBoxes;
        case L::Notes:
            return Resources.imgNotes;
        case L::Password:
            return Resources.imgPassword;
        default:
            return Resources.imgStatus;
        }
    }
    TKalmoraGlobalResources Resources{{}};
};

// The indexes the program's code uses, by list.
std::map<L, std::set<int>> UsedIndexes()
{
    std::map<L, std::set<int>> used;
    for (TKCustomModuleClass c : RegisteredModuleClasses()) {
        const TKalmoraModuleTraits t = KalmoraModuleTraits(c);
        if (t.LargeImageIndex >= 0)
            used[L::Modules32].insert(t.LargeImageIndex);
        if (t.SmallImageIndex >= 0)
            used[L::Modules].insert(t.SmallImageIndex);
    }
    used[L::Modules].insert(TKalmoraModuleMenus::IntegrationImageIndex);
    for (const char *status : {"P", "A", "C", "X", "L", "N", "H", "R", "T"})
        used[L::Schedule].insert(TKalmoraAppointment::StatusImageOf(QString::fromLatin1(status)));
    // The appointment book's marks, contact states, note states and the
    // resource types of its selector.
    for (int i = 0; i <= 38; ++i)
        used[L::Schedule].insert(i);
    for (int type = 0; type <= 11; ++type)
        used[L::Notes].insert(KalmoraNoteImageIndex(type));
    used[L::CheckBoxes] = {2, 3};
    used[L::Password] = {0, 1};
    // The main window's navigation, notes pop-up and list flags.
    for (int i : {2, 101, 102, 103, 104, 105, 106, 107})
        used[L::ToolBars].insert(i);
    for (int i = 0; i <= 7; ++i)
        used[L::KeyInformation].insert(i);
    // The balloon hints' message kinds.
    used[L::MessageKinds] = {0, 1, 2, 3};
    return used;
}

} // namespace

TEST(Pictures, EveryIndexTheCodeUsesHasAPicture)
{
    const auto used = UsedIndexes();
    ASSERT_FALSE(used.at(L::Modules).empty());
    // At every scale the lists are drawn at, each used index shows something.
    for (double scale : {1.0, 1.5, 2.0}) {
        TLists lists(scale);
        for (const auto &[list, indexes] : used) {
            const QList<QImage> pictures =
                list == L::KeyInformation || list == L::MessageKinds
                    ? KalmoraBuildImageList(list, ScaleByFactor(16, float(scale)))
                    : lists.Of(list);
            for (int index : indexes) {
                ASSERT_LT(index, pictures.size()) << Describe(list, index).toStdString();
                EXPECT_NE(KalmoraImageEntry(list, index), nullptr) << Describe(list, index).toStdString();
                EXPECT_TRUE(KalmoraHasPicture(pictures.at(index)))
                    << Describe(list, index).toStdString() << " at scale " << scale;
            }
        }
    }
}

TEST(Pictures, ComeFromTheIconFilesWithoutADesktopTheme)
{
    // No theme of the desktop: the pictures are read from the theme's folder.
    QIcon::setThemeName(QString());
    QIcon::setThemeSearchPaths({});
    ASSERT_FALSE(KalmoraIconThemeFolder().isEmpty()) << "the icon theme is not installed";
    for (const TKalmoraImageEntry &e : KalmoraImageTable()) {
        for (const char *name : {e.Icon, e.Overlay}) {
            if (*name) {
                EXPECT_TRUE(KalmoraHasPicture(KalmoraThemeIcon(QString::fromLatin1(name), 16)))
                    << name << " for " << e.Meaning;
            }
        }
        // The drawing stands in only for a missing file.
        if (*e.Icon) {
            EXPECT_NE(KalmoraEntryPicture(e, 16), KalmoraGlyphPicture(e.Fallback, 16)) << e.Meaning;
        }
    }
    EXPECT_TRUE(KalmoraThemeIcon(QStringLiteral("no-such-icon-anywhere"), 16).isNull());
}

TEST(Pictures, NoTwoMeaningsOfAListShareAPicture)
{
    for (L list : {L::ToolBars, L::Editor, L::Modules, L::Modules32, L::Schedule, L::CheckBoxes, L::Notes,
                   L::Password, L::Status, L::KeyInformation, L::MessageKinds}) {
        const QList<QImage> pictures = KalmoraBuildImageList(list, KalmoraImageListBaseSize(list));
        std::map<QString, int> meaningOf; // the same meaning in two lists is fine, not within one
        for (int i = 0; i < pictures.size(); ++i) {
            const TKalmoraImageEntry *a = KalmoraImageEntry(list, i);
            if (!a)
                continue;
            EXPECT_TRUE(meaningOf.emplace(QString::fromLatin1(a->Meaning), i).second)
                << Describe(list, i).toStdString() << " repeats a meaning";
            for (int j = i + 1; j < pictures.size(); ++j) {
                if (KalmoraImageEntry(list, j)) {
                    EXPECT_NE(pictures.at(i), pictures.at(j))
                        << Describe(list, i).toStdString() << " looks like " << Describe(list, j).toStdString();
                }
            }
        }
    }
}

TEST(Pictures, ToolbarActionsOfTheScreensEachHaveTheirOwnPicture)
{
    // The role and user lists open on a few rows, as in the security screens'
    // tests; each toolbar action with a picture names an index that has one,
    // and two actions of one toolbar never share it.
    const QList<QImage> toolBars = KalmoraBuildImageList(L::ToolBars, 16);
    int walked = 0;
    for (const auto &[name, query] : {std::pair{"M_8_1", "KALMORA_ROLES"}, std::pair{"M_8_2", "KALMORA_USERS"}}) {
        TScreenHost host;
        host.Resources.SignInWith({{11190, 0xFFFF}, {11191, 0xFFFF}, {11200, 0xFFFF}, {11201, 0xFFFF}});
        for (int i = 0; i < 2; ++i)
            host.Resources.Answer(QString::fromLatin1(query), QVariant(), UserRows({10, 20}));
        TKCustomModule *module = host.Open(QString::fromLatin1(name));
        ASSERT_TRUE(module) << name;
        auto *form = qobject_cast<TKalmoraEmbeddedModuleForm *>(module->Form());
        ASSERT_TRUE(form && form->actPublics) << name;
        std::map<int, QString> owner;
        for (TCustomAction *action : form->actPublics->List()) {
            if (action->Caption() == QLatin1String("-") || action->ImageIndex() < 0)
                continue;
            ++walked;
            const int index = action->ImageIndex();
            ASSERT_LT(index, toolBars.size()) << name << " " << action->objectName().toStdString();
            EXPECT_TRUE(KalmoraHasPicture(toolBars.at(index))) << name << " " << action->objectName().toStdString();
            const auto [it, fresh] = owner.emplace(index, action->objectName());
            EXPECT_TRUE(fresh) << name << ": " << action->objectName().toStdString() << " and "
                               << it->second.toStdString() << " share picture " << index;
        }
    }
    EXPECT_GE(walked, 12);
}
