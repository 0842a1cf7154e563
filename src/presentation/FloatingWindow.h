#pragma once

#include <QWidget>

namespace vantora {

// Borderless, translucent, shadowless windows above all others that never take
// the focus and never bring the application to the front: the badges and the
// identify overlays.
namespace FloatingWindow {

// Sets the window flags and attributes; call before the first show.
void configure(QWidget& window, bool clickThrough);

// Shows the window in front without activating the application.
void orderFront(QWidget& window);

} // namespace FloatingWindow

} // namespace vantora
