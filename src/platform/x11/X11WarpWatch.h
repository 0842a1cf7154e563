#pragma once

#include "platform/x11/X11Connection.h"

#include <QObject>

#include <cstdint>
#include <memory>

class QSocketNotifier;

namespace vantora {

// Says when a program moves the pointer by a warp (the core WarpPointer or
// XInput's XIWarpPointer, as xdotool mousemove and toolkits' cursor setters
// do): unlike a move by an input device, a warp raises no raw input event.
// Watches for those two requests from every client through the RECORD
// extension; the recorded data come over a connection of its own, which
// carries nothing else.
class X11WarpWatch final : public QObject
{
    Q_OBJECT

public:
    // Absent when the server has no RECORD extension or refuses the context.
    // The control connection stays the caller's; the watch ends before it.
    static std::unique_ptr<X11WarpWatch> start(X11Connection control);
    ~X11WarpWatch() override;

    X11WarpWatch(xcb_connection_t* control, std::uint32_t context, xcb_connection_t* data, unsigned int sequence);

Q_SIGNALS:
    void warped();

private:
    void readData();

    xcb_connection_t* control_;
    std::uint32_t context_;
    xcb_connection_t* data_;
    unsigned int sequence_; // of the request that enabled the context
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace vantora
