#include "presentation/DistanceBar.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vantora {

namespace {

void fillCapsule(QPainter& painter, const QRectF& r, const QColor& colour)
{
    const double radius = std::min(r.width(), r.height()) / 2;
    painter.setBrush(colour);
    painter.drawRoundedRect(r, radius, radius);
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
    const QRectF track(topLeft, size());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    fillCapsule(painter, track, QColor::fromRgbF(0, 0, 0, 0.5f));
    const double filled = filledWidth(fill, width);
    if (filled > 0)
        fillCapsule(painter, QRectF(track.topLeft(), QSizeF(filled, height)), color);

    // The rim lies wholly inside the edge.
    constexpr double rim = 0.5;
    const QRectF edge = track.adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2);
    const double radius = std::min(edge.width(), edge.height()) / 2;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.3f), rim));
    painter.drawRoundedRect(edge, radius, radius);
    painter.restore();
}

} // namespace vantora
