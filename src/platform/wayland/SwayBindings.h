#pragma once

#include <QKeyCombination>
#include <QString>

#include <optional>

namespace vantora {

// Key combinations in sway's notation, and the ones its configuration binds.
namespace SwayBindings {

// "Ctrl+Mod1+Mod4+i" for Ctrl+Alt+Meta+I; nothing for a key it has no name
// for here (letters and digits only).
std::optional<QString> keysOf(QKeyCombination combination);

// Whether the configuration text binds the combination in the default mode,
// however it spells it ($variables, Alt or Mod1, the modifiers' order).
bool configBinds(const QString& config, QKeyCombination combination);

} // namespace SwayBindings

} // namespace vantora
