/*
 * Pins the names under which usage actions are reported, in both directions and in their order,
 * and checks that near misses are not taken for an action.
 */
#include "usage/UsageAction.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

TEST(UsageActionTest, NineActionsInOrderWithTheirReportNames)
{
    const char* const names[] = {"identify_hotkey", "identify_menu",     "menu_open",  "badges_toggle", "mini_toggle",
                                 "colour_picker",   "login_item_toggle", "badge_drag", "quit_hotkey"};
    // Has to stop the test on a mismatch, since the loop below uses the length of allUsageActions
    // to index names.
    ASSERT_EQ(std::size(names), allUsageActions.size());
    for (std::size_t i = 0; i < allUsageActions.size(); ++i) {
        EXPECT_EQ(rawValue(allUsageActions[i]), QString::fromLatin1(names[i])) << i;
        EXPECT_EQ(usageActionFromRawValue(QString::fromLatin1(names[i])), allUsageActions[i]) << names[i];
    }
    EXPECT_EQ(allUsageActions.front(), UsageAction::identifyHotkey);
    EXPECT_EQ(allUsageActions.back(), UsageAction::quitHotkey);
}

TEST(UsageActionTest, OnlyAnExactNameIsAnAction)
{
    // Case, a trailing space, other separators and a mere part of a name all fail to match.
    for (const char* text : {"Identify_Hotkey", "identify_hotkey ", "identify-hotkey", "identifyHotkey", "", "quit"})
        EXPECT_FALSE(usageActionFromRawValue(QString::fromLatin1(text)).has_value()) << text;
}

} // namespace
} // namespace vantora
