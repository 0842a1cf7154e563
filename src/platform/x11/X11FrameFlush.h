#pragma once

#include <QObject>

#include <xcb/xcb.h>

namespace vantora {

// Sends what was drawn on a connection once the event loop has nothing left
// to do, so that the frames of every badge in one turn go to the X server
// in one write.
class X11FrameFlush : public QObject
{
    Q_OBJECT

public:
    // The connection stays the caller's and must outlive this.
    explicit X11FrameFlush(xcb_connection_t* connection, QObject* parent = nullptr);

    // Something was drawn; it is sent before the event loop next waits.
    void request();

private:
    void flush();

    xcb_connection_t* connection_;
    bool requested_ = false;
};

} // namespace vantora
