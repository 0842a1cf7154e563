#pragma once

#include "base/Geometry.h"
#include "platform/Screen.h"

#include <QString>

namespace vantora {

// The keys under which per-display settings are remembered. The stable key
// does not depend on the display's size; the legacy key, an older form that is
// only read, does. Nothing ever parses them back.
namespace DisplayKey {

QString make(const DisplayNumbers& numbers, const QString& name);
QString legacy(const DisplayNumbers& numbers, const QString& name, Size size);

} // namespace DisplayKey

} // namespace vantora
