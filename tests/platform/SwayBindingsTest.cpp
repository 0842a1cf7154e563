/*
 * Checks how a Qt key combination is written in sway's notation, and whether a sway config text
 * already binds that combination in its default mode.
 */
#include "platform/wayland/SwayBindings.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

// In sway's names Alt is Mod1 and Meta is Mod4, which gives Ctrl+Mod1+Mod4+i.
const QKeyCombination identify(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, Qt::Key_I);

TEST(SwayBindings, SpellsCombinationsAsSwayDoes)
{
    EXPECT_EQ(SwayBindings::keysOf(identify), QStringLiteral("Ctrl+Mod1+Mod4+i"));
    EXPECT_EQ(SwayBindings::keysOf(QKeyCombination(Qt::ShiftModifier, Qt::Key_7)), QStringLiteral("Shift+7"));
    // A key without a supported spelling gives no text at all instead of a wrong one.
    EXPECT_EQ(SwayBindings::keysOf(QKeyCombination(Qt::ControlModifier, Qt::Key_F1)), std::nullopt);
}

TEST(SwayBindings, FindsTheCombinationInTheDefaultModeHoweverSpelt)
{
    struct Case
    {
        const char* config;
        bool binds;
    };
    // Modifier order, letter case and aliases must not matter, but the set of modifiers must match
    // exactly: one missing or one extra is no match. $mode begins with $mod, so replacing the
    // shorter name first would leave "Mod4e". Bindings inside a mode block do not count, while
    // those after its closing brace do.
    const Case cases[] = {
        {"bindsym Ctrl+Mod1+Mod4+i exec foo", true},
        {"bindsym Mod4+Alt+Control+I exec foo", true},
        {"set $mod Mod4\nset $mode Mod1\nbindsym $mod+Ctrl+$mode+i kill", true},
        {"bindsym --release --to-code Ctrl+Mod1+Mod4+i exec foo", true},
        {"bindsym Group2+Ctrl+Mod1+Mod4+i exec foo", true},
        {"bindsym \\\n  Ctrl+Mod1+Mod4+i exec foo", true},
        {"bindsym {\n  Mod4+Return exec term\n  Ctrl+Mod1+Mod4+i exec foo\n}", true},
        {"  # bindsym Ctrl+Mod1+Mod4+i exec foo", false},
        {"bindsym Ctrl+Mod4+i exec foo", false},
        {"bindsym Shift+Ctrl+Mod1+Mod4+i exec foo", false},
        {"bindsym Ctrl+Mod1+Mod4+o exec foo", false},
        {"bindcode Ctrl+Mod1+Mod4+31 exec foo", false},
        {"mode \"resize\" {\n  bindsym Ctrl+Mod1+Mod4+i mode default\n}\nbindsym Mod4+r mode resize", false},
        {"mode \"resize\" {\n  bindsym Return mode default\n}\nbindsym Ctrl+Mod1+Mod4+i exec foo", true},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SwayBindings::configBinds(QString::fromUtf8(c.config), identify), c.binds) << c.config;
}

} // namespace
} // namespace vantora
