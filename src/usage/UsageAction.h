#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vantora {

// The counted actions. The raw value is the name under which an action is
// stored and reported, so it never changes once shipped.
enum class UsageAction {
    identifyHotkey,
    identifyMenu,
    menuOpen,
    badgesToggle,
    miniToggle,
    colourPicker,
    loginItemToggle,
    badgeDrag,
    quitHotkey,
};

// Every action, in declaration order.
inline constexpr std::array<UsageAction, 9> allUsageActions{
    UsageAction::identifyHotkey,  UsageAction::identifyMenu, UsageAction::menuOpen,
    UsageAction::badgesToggle,    UsageAction::miniToggle,   UsageAction::colourPicker,
    UsageAction::loginItemToggle, UsageAction::badgeDrag,    UsageAction::quitHotkey,
};

QString rawValue(UsageAction action);

// Exact, case-sensitive match on the raw values.
std::optional<UsageAction> usageActionFromRawValue(const QString& text);

} // namespace vantora
