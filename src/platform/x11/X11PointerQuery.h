#pragma once

#include "platform/PointerSource.h"
#include "platform/x11/X11Connection.h"

#include <cstdint>
#include <optional>

namespace vantora {

class X11Screens;

// Reads the pointer and the modifier state in one round trip to the X server,
// which is half the cost of asking Qt for the two separately. The round trip
// goes over a connection of its own: on Qt's, each reply would also wake Qt's
// event-reader thread and hand the connection back and forth between threads.
class X11PointerQuery final
{
public:
    // Falls back to the given connection when a private one cannot be made.
    // Positions are laid out on the desk as the screen list has it.
    X11PointerQuery(X11Connection shared, const X11Screens& screens);
    ~X11PointerQuery();

    X11PointerQuery(const X11PointerQuery&) = delete;
    X11PointerQuery& operator=(const X11PointerQuery&) = delete;

    // Absent when the server did not answer.
    std::optional<PointerSample> sample() const;

    // Qt modifiers for an X key-button state, with the masks that Alt and
    // Super have on this server.
    static Qt::KeyboardModifiers modifiersOf(std::uint16_t state, std::uint16_t altMask, std::uint16_t superMask);

private:
    xcb_connection_t* own_ = nullptr;
    X11Connection x11_;
    const X11Screens& screens_;
    std::uint16_t altMask_;
    std::uint16_t superMask_;
};

} // namespace vantora
