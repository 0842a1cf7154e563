#include "presentation/DistanceBar.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vantora {

namespace {

void addCapsule(QPainterPath& path, const QRectF& r)
{
    const double radius = std::min(r.width(), r.height()) / 2;
    path.addRoundedRect(r, radius, radius);
}

void fillCapsule(QPainter& painter, const QRectF& r, const QColor& colour)
{
    QPainterPath capsule;
    addCapsule(capsule, r);
    painter.fillPath(capsule, colour);
}

} // namespace

double DistanceBar::filledWidth(double fill, double width)
{
    // Written so that a NaN fails the first test and counts as empty.
    const double fraction = fill > 0 ? std::min(fill, 1.0) : 0.0;
    return fraction * width;
}

void DistanceBar::paint(QPainter& painter, const QPointF& topLeft) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintTrack(painter, topLeft);
    paintFill(painter, topLeft);
    paintRim(painter, topLeft);
    painter.restore();
}

void DistanceBar::paintTrack(QPainter& painter, const QPointF& topLeft) const
{
    fillCapsule(painter, QRectF(topLeft, size()), QColor::fromRgbF(0, 0, 0, 0.5f));
}

void DistanceBar::paintFill(QPainter& painter, const QPointF& topLeft) const
{
    const double filled = filledWidth(fill, width);
    if (filled > 0)
        fillCapsule(painter, QRectF(topLeft, QSizeF(filled, height)), color);
}

void DistanceBar::paintRim(QPainter& painter, const QPointF& topLeft) const
{
    // The ring between the edge and the edge moved in by the rim's width:
    // a stroke wholly inside the edge, filled, which costs less than a pen.
    constexpr double rim = 0.5;
    const QRectF edge(topLeft, size());
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    addCapsule(ring, edge);
    addCapsule(ring, edge.adjusted(rim, rim, -rim, -rim));
    painter.fillPath(ring, QColor::fromRgbF(1, 1, 1, 0.3f));
}

} // namespace vantora
