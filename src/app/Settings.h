#pragma once

namespace vantora {

// The shell's persisted appearance settings.
namespace Settings {

// Whether badges are compact; false when never set.
bool compactBadges();
void setCompactBadges(bool compact);

} // namespace Settings

} // namespace vantora
