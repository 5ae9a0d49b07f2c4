#include "Seams.h"
#include "Variants.h"

#include <gtest/gtest.h>

namespace {
constexpr TSeam<int(int)> DoubleSeam{"SeamsTest.Double"};
}

TEST(Seams, OverrideLastsForItsScopeAndRestoresWhatWasSet)
{
    EXPECT_FALSE(Seams::IsSet(DoubleSeam));
    EXPECT_EQ(Seams::Call(DoubleSeam, [](int v) { return v + 1; }, 4), 5);

    Seams::Set<int(int)>(DoubleSeam, [](int v) { return v * 2; });
    {
        TSeamOverride swap(DoubleSeam, std::function<int(int)>([](int v) { return -v; }));
        EXPECT_EQ(Seams::Find(DoubleSeam)(4), -4);
        {
            // An empty override hides the production behaviour too.
            TSeamOverride none(DoubleSeam, std::function<int(int)>());
            EXPECT_FALSE(Seams::IsSet(DoubleSeam));
        }
        EXPECT_EQ(Seams::Find(DoubleSeam)(4), -4);
    }
    EXPECT_EQ(Seams::Call(DoubleSeam, [](int v) { return v + 1; }, 4), 8);
    Seams::Set<int(int)>(DoubleSeam, {});
    EXPECT_FALSE(Seams::IsSet(DoubleSeam));
}

TEST(Variants, VarToLinesSplitsEveryLineBreakAndDropsEmptyLines)
{
    EXPECT_EQ(VarToLines(QStringLiteral("a\r\nb\nc\rd\n\n")), (QStringList{"a", "b", "c", "d"}));
    EXPECT_TRUE(VarToLines(QVariant()).isEmpty());
}
