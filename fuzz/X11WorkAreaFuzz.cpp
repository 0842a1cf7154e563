// Panels' _NET_WM_STRUT(_PARTIAL) and the desktop's published work areas, as
// any client may set them: 32-bit values, read as either property. The input
// starts with a monitor (x, y: 16 bits signed; width, height: 16 bits) and
// the root window's width and height (16 bits), then the values. What is
// left free always lies on the monitor and is never empty.
#include "Check.h"

#include "platform/WorkArea.h"
#include "platform/x11/X11WorkArea.h"

using namespace vantora;
using fuzz::check;

namespace {

void checkFree(const QRect& monitor, const Reservations& reserved, QSize root)
{
    const QRect free = WorkArea::freeArea(monitor, reserved, root);
    check(!free.isEmpty(), "something is left free");
    check(monitor.contains(free), "the free area lies on the monitor");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Reader input(data, size);
    // The sizes X11 has: RandR's monitors are 16-bit, the root window at
    // most 32767 pixels either way.
    const int x = input.take<std::int16_t>();
    const int y = input.take<std::int16_t>();
    const int width = std::max<int>(1, input.take<std::uint16_t>());
    const int height = std::max<int>(1, input.take<std::uint16_t>());
    const QRect monitor(x, y, width, height);
    const QSize root(input.take<std::uint16_t>() % 32767 + 1, input.take<std::uint16_t>() % 32767 + 1);
    std::vector<std::uint32_t> values;
    while (input.left() > 0)
        values.push_back(input.take<std::uint32_t>());

    checkFree(monitor, Reservations{X11WorkArea::strutsOf(values), {}}, root);
    checkFree(monitor, Reservations{{}, X11WorkArea::areasOf(values)}, root);
    return 0;
}
