// A screen's action table as rows: order, targets, separators, hints and the
// rules and handlers each row brings.
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraEmbeddedModule.h"

#include <gtest/gtest.h>

// AddActionRows turns each row into an action of the list, in the order given, and stores it in
// the row's target pointer when there is one. These tests read the actions back from the list:
// first their texts, images and separators, then how a row's rule and handler work together when
// the action is executed.
TEST(ActionRowsTest, RowsBecomeActionsInOrderWithTheirSeparatorsAndHints)
{
    TCustomActionList list;
    TCustomAction *target = nullptr;
    TCustomAction *hidden = nullptr;
    AddActionRows(&list, {
        {&target, "actNew", "New record", nullptr, 4, [] { return true; }, [] {}, QKeySequence(Qt::Key_F9)},
        {nullptr, "-", "", nullptr, -1, nullptr, nullptr},
        {nullptr, "actSep", "-", nullptr, -1, nullptr, nullptr},
        {nullptr, "actOwn", "Print", "Print the list", -1, nullptr, nullptr},
        {&hidden, "actHidden", "Hidden", nullptr, -1, nullptr, nullptr, QKeySequence(), false},
    }, TKalmoraActionHint::Caption);

    ASSERT_EQ(list.Count(), 5);
    // Targets point at the very objects in the list, not at copies, so a screen can use either.
    EXPECT_EQ(target, list.Actions(0));
    EXPECT_EQ(hidden, list.Actions(4));
    struct TExpected
    {
        const char *Name, *Caption;
        bool Separator;
        const char *StatusTip;
        int Image;
    };
    // Either a name or a caption of "-" makes a separator, and it gets no hint even in Caption
    // mode. A row's own hint goes before its caption.
    const TExpected expected[] = {{"actNew", "New record", false, "New record", 4},
                                  {"-", "", true, "", -1},
                                  {"actSep", "-", true, "", -1},
                                  {"actOwn", "Print", false, "Print the list", -1},
                                  {"actHidden", "Hidden", false, "Hidden", -1}};
    for (int i = 0; i < list.Count(); ++i) {
        SCOPED_TRACE(i);
        const TCustomAction *a = list.Actions(i);
        EXPECT_EQ(a->objectName(), QLatin1String(expected[i].Name));
        EXPECT_EQ(a->Caption(), QLatin1String(expected[i].Caption));
        EXPECT_EQ(a->isSeparator(), expected[i].Separator);
        EXPECT_EQ(a->statusTip(), QLatin1String(expected[i].StatusTip));
        EXPECT_EQ(a->ImageIndex(), expected[i].Image);
        // Separators get no rule and no handler.
        EXPECT_EQ(bool(a->OnUpdate), i == 0);
        EXPECT_EQ(bool(a->OnExecute), i == 0);
    }
    EXPECT_EQ(target->shortcut(), QKeySequence(Qt::Key_F9));
    // The row's last value, false, hides the action but still adds it.
    EXPECT_FALSE(hidden->Visible());

    // Without captions as hints a row without a hint has none.
    TCustomActionList plain;
    AddActionRows(&plain, {{nullptr, "actPlain", "Plain", nullptr, -1, nullptr, nullptr}});
    EXPECT_TRUE(plain.Actions(0)->statusTip().isEmpty());
}

TEST(ActionRowsTest, TheRuleEnablesAndTheHandlerRuns)
{
    TCustomActionList list;
    bool allowed = false;
    int runs = 0;
    AddActionRows(&list, {
        {nullptr, "actRuled", "Ruled", nullptr, -1, [&] { return allowed; }, [&] { ++runs; }},
        {nullptr, "actFree", "Free", nullptr, -1, nullptr, [&] { runs += 10; }},
    });
    TCustomAction *ruled = list.Actions(0);
    TCustomAction *free = list.Actions(1);

    // Execute asks the rule first. It says no, so the action is disabled and the handler does not
    // run.
    EXPECT_FALSE(ruled->Execute());
    EXPECT_FALSE(ruled->Enabled());
    EXPECT_EQ(runs, 0);
    allowed = true;
    // No separate Update is needed: the rule is asked again and enables the action before it runs.
    EXPECT_TRUE(ruled->Execute());
    EXPECT_EQ(runs, 1);

    // No rule: the action keeps the state it has and runs.
    EXPECT_FALSE(free->Update());
    EXPECT_TRUE(free->Execute());
    // 1 from the ruled action plus 10 from this one.
    EXPECT_EQ(runs, 11);
}
