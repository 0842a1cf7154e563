/*
 * Opens and drops a trial connection to turn a failing X display into a line of text; the
 * environment is read first, so an unset DISPLAY gets its own message.
 */
#include "platform/x11/DisplayCheck.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace vantora::DisplayCheck {

std::optional<QString> problem()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // Only the start counts: "xcb;wayland" is still checked, "wayland;xcb" is not.
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return std::nullopt;

    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        if (!qgetenv("WAYLAND_DISPLAY").isEmpty())
            return QStringLiteral("no X server: DISPLAY is not set, and Vantora needs X11 (XWayland) on a Wayland session.");
        return QStringLiteral("no X display: DISPLAY is not set.");
    }

    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const int error = xcb_connection_has_error(connection);
    // Needed after a failure too, as xcb_connect returns an object either way.
    xcb_disconnect(connection);
    if (error != 0)
        return QStringLiteral("cannot open the X display %1.").arg(QString::fromLocal8Bit(display));
    return std::nullopt;
}

} // namespace vantora::DisplayCheck
