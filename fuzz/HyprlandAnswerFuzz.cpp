// Hyprland's answer to "cursorpos", in either of its forms or anything else
// the socket may hold: a position is finite and within reach, or none.
#include "Check.h"

#include "platform/wayland/HyprlandAnswer.h"

#include <cmath>

using namespace vantora;
using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<QPointF> position = HyprlandAnswer::cursorPosition(fuzz::bytesOf(data, size));
    if (position) {
        check(std::isfinite(position->x()) && std::isfinite(position->y()), "a position is finite");
        check(std::abs(position->x()) <= 1e6 && std::abs(position->y()) <= 1e6, "a position is within any layout");
    }
    return 0;
}
