#pragma once

#include "XClient.h"

#include <array>
#include <cstdint>
#include <string>

struct xcb_connection_t;

namespace vantora::e2e {

// A panel as taskbars make them: a dock window that keeps room along an edge
// of the desk with _NET_WM_STRUT_PARTIAL, on a connection of its own.
// Destroyed with the object.
class Panel
{
public:
    // The twelve values of _NET_WM_STRUT_PARTIAL: left, right, top, bottom,
    // then the start and end along the left, right, top and bottom edges.
    using Strut = std::array<std::uint32_t, 12>;

    // A panel along the top of a monitor (root coordinates), keeping that
    // strip for itself.
    static Strut topOf(const Rect& monitor, int height);
    // Along the bottom of a monitor, on a root window of the given height.
    static Strut bottomOf(const Rect& monitor, int height, int rootHeight);

    Panel(const std::string& display, Rect where, const Strut& strut);
    ~Panel();

    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // Moves the panel and changes the room it keeps, as a panel does when
    // the user drags it to another monitor.
    void moveTo(Rect where, const Strut& strut);

private:
    void setStrut(const Strut& strut);

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t window_ = 0;
};

} // namespace vantora::e2e
