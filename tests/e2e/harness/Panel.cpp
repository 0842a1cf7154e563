/*
 * Puts a dock window on the root window and reserves an edge of the desk for it through a window
 * property. The constructor opens the connection, sets the window's type and strut, and only then
 * maps it. Later moves change the geometry first and the strut second, each confirmed by the
 * server.
 */
#include "Panel.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace vantora::e2e {

namespace {

// Waits for the server's reply. The 0 for only_if_exists has the atom created when no client has
// named it yet.
std::uint32_t intern(xcb_connection_t* c, const char* name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr), &std::free);
    if (!reply)
        throw std::runtime_error(std::string("panel: no atom ") + name);
    return reply->atom;
}

// xcb_request_check waits until the server has handled the request, so the change is in place when
// this returns; the cookie must come from a _checked request.
void check(xcb_connection_t* c, xcb_void_cookie_t cookie, const char* what)
{
    if (std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(c, cookie), &std::free);
        error)
        throw std::runtime_error(std::string("panel: ") + what + " failed, X error " + std::to_string(error->error_code));
}

} // namespace

Panel::Strut Panel::topOf(const Rect& m, int height)
{
    // Ends are inclusive: for a monitor at x 1920, y 0 whose right() is 3200, a height of 30 gives
    // top 30, from 1920 to 3199.
    return {0, 0, std::uint32_t(m.y + height), 0, 0, 0, 0, 0, std::uint32_t(m.x), std::uint32_t(m.right() - 1), 0, 0};
}

Panel::Strut Panel::bottomOf(const Rect& m, int height, int rootHeight)
{
    // The strut counts from the root's bottom edge, not the monitor's: root height 1080, monitor
    // bottom 1000 and height 30 give 80 + 30 = 110.
    return {0, 0, 0, std::uint32_t(rootHeight - m.bottom() + height), 0, 0, 0, 0, 0, 0, std::uint32_t(m.x),
            std::uint32_t(m.right() - 1)};
}

Panel::Panel(const std::string& display, Rect where, const Strut& strut)
{
    const Connection c = connectTo(display, "panel");
    connection_ = c.connection;
    const xcb_screen_t* screen = c.screen;

    window_ = xcb_generate_id(connection_);
    const std::uint32_t background = 0x202830;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, std::int16_t(where.x),
                      std::int16_t(where.y), std::uint16_t(where.width), std::uint16_t(where.height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &background);
    const std::string name = "Vantora E2E Panel";
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        std::uint32_t(name.size()), name.data());
    const std::uint32_t dock = intern(connection_, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, intern(connection_, "_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM, 32, 1, &dock);
    // Type and strut come before the map request, so a window manager finds both when it first
    // handles the window.
    setStrut(strut);
    check(connection_, xcb_map_window_checked(connection_, window_), "MapWindow");
}

Panel::~Panel()
{
    xcb_destroy_window(connection_, window_);
    xcb_disconnect(connection_);
}

void Panel::setStrut(const Strut& strut)
{
    check(connection_,
          xcb_change_property_checked(connection_, XCB_PROP_MODE_REPLACE, window_,
                                      intern(connection_, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32,
                                      std::uint32_t(strut.size()), strut.data()),
          "setting the strut");
}

void Panel::moveTo(Rect where, const Strut& strut)
{
    // The server reads the values in the order of the mask's bits, lowest first: x, y, width,
    // height.
    const std::uint32_t values[] = {std::uint32_t(where.x), std::uint32_t(where.y), std::uint32_t(where.width),
                                    std::uint32_t(where.height)};
    check(connection_,
          xcb_configure_window_checked(connection_, window_,
                                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
                                           | XCB_CONFIG_WINDOW_HEIGHT,
                                       values),
          "moving");
    setStrut(strut);
}

} // namespace vantora::e2e
