#include "presentation/Glyphs.h"

#include <QPainter>

namespace vantora::Glyphs {

void warningTriangle(QPainter& painter, const QRectF& box, const QColor& colour)
{
    const double s = std::min(box.width(), box.height());
    const QPointF o(box.center().x() - s / 2, box.center().y() - s / 2);
    auto at = [&](double x, double y) { return o + QPointF(x * s, y * s); };

    QPainterPath triangle;
    triangle.moveTo(at(0.5, 0.06));
    triangle.lineTo(at(0.97, 0.92));
    triangle.lineTo(at(0.03, 0.92));
    triangle.closeSubpath();

    QPainterPath mark;
    mark.addRoundedRect(QRectF(at(0.44, 0.32), QSizeF(0.12 * s, 0.34 * s)), 0.05 * s, 0.05 * s);
    mark.addEllipse(QRectF(at(0.435, 0.72), QSizeF(0.13 * s, 0.13 * s)));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 0.06 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(colour);
    painter.drawPath(triangle.subtracted(mark));
    painter.restore();
}

} // namespace vantora::Glyphs
