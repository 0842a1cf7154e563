/*
 * Pairs an xcb connection with the root window of the chosen screen, on a new connection or on the
 * one the toolkit already has. Both ways look the root up with rootOf and give nothing when there
 * is no such screen. Only a connection made by open() is disconnected here, and only when it
 * fails.
 */
#include "platform/x11/X11Connection.h"

#include <QGuiApplication>

#include <cstdlib>

namespace vantora {

namespace {

std::optional<xcb_window_t> rootOf(xcb_connection_t* connection, int screenNumber)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i)
        xcb_screen_next(&it);
    if (it.rem == 0)
        return std::nullopt;
    return it.data->root;
}

} // namespace

std::optional<X11Connection> X11Connection::open()
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    const std::optional<xcb_window_t> root
        = xcb_connection_has_error(connection) ? std::nullopt : rootOf(connection, screenNumber);
    if (!root) {
        // A failed connection has to be freed too.
        xcb_disconnect(connection);
        return std::nullopt;
    }
    return X11Connection{connection, *root};
}

std::optional<X11Connection> X11Connection::ofApplication()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return std::nullopt;

    xcb_connection_t* connection = x11->connection();
    char* host = nullptr;
    int displayNumber = 0;
    int screenNumber = 0;
    // Non-zero means success here, and the host string is then the caller's to free. On failure
    // the screen stays 0.
    if (xcb_parse_display(nullptr, &host, &displayNumber, &screenNumber) != 0)
        std::free(host);
    const std::optional<xcb_window_t> root = rootOf(connection, screenNumber);
    if (!root)
        return std::nullopt;
    return X11Connection{connection, *root};
}

} // namespace vantora
