#pragma once

class QWidget;

namespace vantora {

// The few window-system operations that Qt leaves out.
namespace WindowSystem {

// Sends pending requests to the display server now. Opacity changes made from
// a timer are not flushed by Qt's event loop on X11, so a fade freezes
// without this.
void flush();

} // namespace WindowSystem

} // namespace vantora
