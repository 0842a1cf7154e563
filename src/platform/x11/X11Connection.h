#pragma once

#include <xcb/xcb.h>

#include <optional>

namespace vantora {

// The toolkit's own connection to the X server and the root window of the
// default screen, shared by every X11 piece of the platform layer.
struct X11Connection
{
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;

    // Absent when the application does not run on X11.
    static std::optional<X11Connection> ofApplication();
    // A new connection of the caller's own to the display named by DISPLAY,
    // which the caller disconnects; absent when none can be made.
    static std::optional<X11Connection> open();
};

} // namespace vantora
