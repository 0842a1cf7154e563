/*
 * Draws the icon afresh for each size, in a unit square scaled to the pixmap, so that small sizes
 * can have relatively thicker lines.
 */
#include "app/StatusIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vantora::StatusIcon {

namespace {

QPainterPath screenOutline(double angle, QPointF centre)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(-0.30, -0.21, 0.60, 0.42), 0.06, 0.06);
    QTransform t;
    // Points are turned about the origin, the shape's own centre, before they are moved, though
    // the calls read the other way round.
    t.translate(centre.x(), centre.y());
    t.rotate(angle);
    return t.map(path);
}

QPixmap draw(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size, size);

    const QPainterPath back = screenOutline(-14, {0.42, 0.40});
    const QPainterPath front = screenOutline(8, {0.58, 0.60});
    // At least 1.6 pixels: size 16 gives 0.1 of the square, while at 22 the 0.085 is wider, 1.87
    // pixels.
    const double line = std::max(0.085, 1.6 / size);

    // Dark at double width first, then white on top, which leaves half a line of rim on each side.
    for (const auto& [colour, width] : {std::pair{QColor(20, 20, 20, 170), line * 2.0}, std::pair{QColor(Qt::white), line}}) {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(back.subtracted(front));
        p.drawPath(front);
    }
    return pixmap;
}

} // namespace

QIcon make()
{
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128})
        icon.addPixmap(draw(size));
    return icon;
}

} // namespace vantora::StatusIcon
