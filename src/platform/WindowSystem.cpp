/*
 * Flushes the XCB connection Qt itself uses; without an application object or on a platform other
 * than X11, it does nothing.
 */
#include "platform/WindowSystem.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace vantora::WindowSystem {

void flush()
{
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (xcb_connection_t* connection = x11->connection())
            xcb_flush(connection);
    }
}

} // namespace vantora::WindowSystem
