#pragma once

#include "base/Geometry.h"

#include <QString>

#include <optional>

namespace vantora {

class Defaults;

// Where the user dragged each display's badge, as the offset of the badge
// window's origin from its display's origin, under "badgeOffset." followed by
// the display key. Offsets are kept as given, without clamping.
namespace PositionStore {

void save(Defaults& defaults, Point offset, const QString& key);

// Whether a key of the settings holds a remembered place.
bool isPlaceKey(const QString& key);

// The offset stored under the stable key, else the one under the legacy key,
// which is then moved to the stable key. Absent when neither holds a usable
// value; a value of the wrong shape is logged and left in place.
std::optional<Point> savedOffset(Defaults& defaults, const QString& key, const QString& legacyKey);

} // namespace PositionStore

} // namespace vantora
