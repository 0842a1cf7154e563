#pragma once

#include "platform/PointerSource.h"
#include "platform/x11/X11Connection.h"

#include <cstdint>

namespace vantora {

// Reads the pointer and the modifier state in one round trip to the X server,
// which is half the cost of asking Qt for the two separately.
class X11Pointer final : public PointerSource
{
public:
    explicit X11Pointer(X11Connection x11);

    PointerSample sample() const override;

    // Qt modifiers for an X key-button state, with the masks that Alt and
    // Super have on this server.
    static Qt::KeyboardModifiers modifiersOf(std::uint16_t state, std::uint16_t altMask, std::uint16_t superMask);

private:
    X11Connection x11_;
    std::uint16_t altMask_;
    std::uint16_t superMask_;
};

} // namespace vantora
