#pragma once

#include <QRect>
#include <QSize>

#include <vector>

namespace vantora {

// Room a panel or dock keeps for itself along an edge of the root window, in
// device pixels: a thickness in from that edge, over a stretch along it.
struct Strut
{
    enum class Edge { left, right, top, bottom };

    Edge edge = Edge::top;
    int thickness = 0;
    // Along the edge, both ends included.
    int start = 0;
    int end = 0;

    friend bool operator==(const Strut&, const Strut&) = default;
};

// What the desktop keeps off limits for ordinary windows.
struct Reservations
{
    std::vector<Strut> struts;
    // Free areas the desktop publishes per monitor; used instead of the
    // struts where present.
    std::vector<QRect> workAreas;

    friend bool operator==(const Reservations&, const Reservations&) = default;
};

namespace WorkArea {

// The part of a monitor that panels leave free, in device pixels. A strut
// counts for the monitors its inner edge lies on: it is measured from the
// root window's edge, so on a desk of several monitors it also spans the
// monitors between that edge and the panel, which keep all their room.
QRect freeArea(const QRect& monitor, const Reservations& reserved, QSize root);

} // namespace WorkArea

} // namespace vantora
