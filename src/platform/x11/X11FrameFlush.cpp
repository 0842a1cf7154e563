#include "platform/x11/X11FrameFlush.h"

#include <QAbstractEventDispatcher>

namespace vantora {

X11FrameFlush::X11FrameFlush(xcb_connection_t* connection, QObject* parent)
    : QObject(parent)
    , connection_(connection)
{
    // A loop with nothing to do does not turn, so this costs nothing at rest.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &X11FrameFlush::flush);
}

void X11FrameFlush::request()
{
    requested_ = true;
    if (!QAbstractEventDispatcher::instance())
        flush();
}

void X11FrameFlush::flush()
{
    if (!requested_)
        return;
    requested_ = false;
    xcb_flush(connection_);
}

} // namespace vantora
