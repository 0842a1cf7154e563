#include "presentation/FloatingWindow.h"

namespace vantora::FloatingWindow {

void configure(QWidget& window, bool clickThrough)
{
    // Override-redirect keeps the window out of the window manager's hands:
    // no decoration, no taskbar entry, no focus, on every desktop, above
    // managed windows.
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
        | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint;
    if (clickThrough)
        flags |= Qt::WindowTransparentForInput;
    window.setWindowFlags(flags);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setAttribute(Qt::WA_X11DoNotAcceptFocus);
    window.setAttribute(Qt::WA_NoSystemBackground);
}

void orderFront(QWidget& window)
{
    window.show();
    window.raise();
}

} // namespace vantora::FloatingWindow
