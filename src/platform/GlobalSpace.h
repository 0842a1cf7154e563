#pragma once

#include "base/Geometry.h"

#include <QPoint>
#include <QRect>

namespace vantora {

// Converts between the toolkit's space (origin at the top-left of the root
// window, y down) and the global space (origin at the bottom-left of the
// primary display, y up). Only the boundary converts.
class GlobalSpace
{
public:
    explicit GlobalSpace(const QRect& primary)
        : left_(primary.left())
        , bottom_(primary.top() + primary.height())
    {
    }

    // The space of the running application's primary screen.
    static GlobalSpace current();

    Point fromQt(QPointF p) const { return {p.x() - left_, bottom_ - p.y()}; }
    Rect fromQt(const QRectF& r) const { return {r.x() - left_, bottom_ - (r.y() + r.height()), r.width(), r.height()}; }
    Rect fromQt(const QRect& r) const { return fromQt(QRectF(r)); }

    // Top-left corner, in toolkit coordinates, of a rectangle of the given
    // height whose global origin (bottom-left corner) is given.
    QPointF topLeftInQt(Point origin, double height) const { return {origin.x + left_, bottom_ - (origin.y + height)}; }
    QRectF toQt(const Rect& r) const { return {topLeftInQt(r.origin(), r.height), QSizeF(r.width, r.height)}; }

private:
    double left_;
    double bottom_;
};

} // namespace vantora
