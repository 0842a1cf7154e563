/*
 * Translates counted actions to their stored names and back. The switch is the one table of names,
 * and the reverse lookup searches it.
 */
#include "usage/UsageAction.h"

namespace vantora {

QString rawValue(UsageAction action)
{
    switch (action) {
    case UsageAction::identifyHotkey:
        return QStringLiteral("identify_hotkey");
    case UsageAction::identifyMenu:
        return QStringLiteral("identify_menu");
    case UsageAction::menuOpen:
        return QStringLiteral("menu_open");
    case UsageAction::badgesToggle:
        return QStringLiteral("badges_toggle");
    case UsageAction::miniToggle:
        return QStringLiteral("mini_toggle");
    case UsageAction::colourPicker:
        return QStringLiteral("colour_picker");
    case UsageAction::loginItemToggle:
        return QStringLiteral("login_item_toggle");
    case UsageAction::badgeDrag:
        return QStringLiteral("badge_drag");
    case UsageAction::quitHotkey:
        return QStringLiteral("quit_hotkey");
    }
    // Reached only by a value outside the enumeration; without a default case, compilers can warn
    // about an enumerator left out above.
    return {};
}

std::optional<UsageAction> usageActionFromRawValue(const QString& text)
{
    // An action missing from allUsageActions would still get a name but could not be read back
    // from it.
    for (const UsageAction action : allUsageActions) {
        if (rawValue(action) == text)
            return action;
    }
    return std::nullopt;
}

} // namespace vantora
