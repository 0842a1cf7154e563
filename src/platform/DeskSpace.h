#pragma once

#include "base/Geometry.h"

#include <QPointF>
#include <QRect>
#include <QRectF>

#include <cstddef>
#include <vector>

namespace vantora {

// One display as the window system and the toolkit see it.
struct DeviceScreen
{
    // In device pixels of the root window, y down.
    QRect device;
    // Device pixels per point.
    double scale = 1;
    // The screen's rectangle in the toolkit's own coordinates, in which
    // windows are placed and events are reported.
    QRect toolkit;
};

// The desk in points: every display's frame in the global space (origin at
// the bottom-left of the primary display, y up), with displays that touch on
// the desk touching here too, whatever their scale.
//
// Neither device pixels nor the toolkit's coordinates can serve: the window
// system lays displays out in device pixels, so a 2x display is twice its size
// in points, and the toolkit keeps each screen's origin in device pixels but
// its size in points, which leaves gaps between neighbours.
//
// Displays are placed outward from the primary one: a display that shares an
// edge with a placed one is put against that edge, where the pointer crosses
// from one to the other at the start of the shared stretch. A display that
// touches none is placed at its device offset from the nearest placed one,
// in that one's scale. With one scale everywhere this is the device layout
// divided by the scale.
class DeskSpace
{
public:
    DeskSpace() = default;
    // The primary display first.
    explicit DeskSpace(std::vector<DeviceScreen> screens);

    std::size_t size() const { return placed_.size(); }

    Rect frame(std::size_t screen) const;
    // A rectangle of device pixels on a display, such as the part of it that
    // panels leave free.
    Rect fromDevice(std::size_t screen, const QRect& device) const;

    // The pointer's place on the desk, from its place in device pixels: on
    // the display holding it, or on the nearest one when it is in no display.
    Point fromDevice(QPoint device) const;
    // A position the toolkit reports, such as an event's.
    Point fromToolkit(QPointF position) const;
    // Where a window that covers the rectangle goes in the toolkit's
    // coordinates: placed by the display that holds the rectangle's centre.
    QRectF toToolkit(const Rect& global) const;

private:
    struct Placed
    {
        DeviceScreen screen;
        // The display's top-left corner in points, y down, relative to the
        // primary display's top-left.
        QPointF topLeft;
        QSizeF size;
    };

    void placeAgainst(std::size_t index, const Placed& neighbour);
    std::size_t nearestPlaced(const QRect& device, const std::vector<bool>& done) const;

    Point toGlobal(QPointF desk) const { return {desk.x(), primaryHeight_ - desk.y()}; }
    QPointF toDesk(Point global) const { return {global.x, primaryHeight_ - global.y}; }

    std::vector<Placed> placed_;
    double primaryHeight_ = 0;
};

} // namespace vantora
