#pragma once

#include <QIcon>

namespace vantora {

// The tray icon: two overlapping, angled screen outlines, drawn in one colour
// with a dark rim so it reads on light and dark panels.
namespace StatusIcon {

QIcon make();

} // namespace StatusIcon

} // namespace vantora
