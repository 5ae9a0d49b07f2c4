#include "Seams.h"
#include "Variants.h"

#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
constexpr TSeam<int(int)> DoubleSeam{"SeamsTest.Double"};
constexpr TSeam<int(int)> ReadSeam{"SeamsTest.Read"};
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

// A server thread asks for its seam while the test swaps that one and sets
// and removes others: it always finds the behaviour whole, the one set or
// the one swapped in, never a registry changing under it (a sanitized
// build reports the race; an unsanitized one crashed now and then).
TEST(Seams, AThreadReadingASeamWhileTheMainThreadSwapsSeamsFindsItWhole)
{
    Seams::Set<int(int)>(ReadSeam, [](int v) { return v + 1; });
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        while (!stop)
            if (const int r = Seams::Call(ReadSeam, [](int) { return -1; }, 1); r != 2 && r != 3)
                ++wrong;
    });
    // Keys of their own, kept alive as long as the registry may hold them.
    std::vector<std::string> names;
    for (int i = 0; i < 64; ++i)
        names.push_back("SeamsTest.Churn" + std::to_string(i));
    for (int round = 0; round < 200; ++round) {
        TSeamOverride swapped(ReadSeam, std::function<int(int)>([](int v) { return v + 2; }));
        for (const std::string &name : names)
            Seams::Set<int()>(TSeam<int()>{name.c_str()}, [round] { return round; });
        for (const std::string &name : names)
            Seams::Set<int()>(TSeam<int()>{name.c_str()}, {});
    }
    stop = true;
    reader.join();
    Seams::Set<int(int)>(ReadSeam, {});
    EXPECT_EQ(wrong, 0);
}

// What a test's behaviour holds goes when its override ends, though a
// lookup on this thread handed it out meanwhile.
TEST(Seams, ABehavioursCapturesGoWithItsOverride)
{
    auto held = std::make_shared<int>(7);
    const std::weak_ptr<int> watch = held;
    {
        TSeamOverride swapped(ReadSeam, std::function<int(int)>([held](int v) { return v + *held; }));
        EXPECT_EQ(Seams::Call(ReadSeam, [](int) { return -1; }, 1), 8);
        held.reset();
    }
    EXPECT_TRUE(watch.expired());
}

TEST(Variants, VarToLinesSplitsEveryLineBreakAndDropsEmptyLines)
{
    EXPECT_EQ(VarToLines(QStringLiteral("a\r\nb\nc\rd\n\n")), (QStringList{"a", "b", "c", "d"}));
    EXPECT_TRUE(VarToLines(QVariant()).isEmpty());
}
