/*
 * Draws the symbols as vector paths laid out in fractions of the largest square centred in the
 * caller's box, with pen widths and radii scaled by the same side. The painting functions change
 * the painter only between save and restore, so the caller's pen, brush and hints survive. The
 * upward arrow is built as an outline without a painter, and arrowUp merely fills that outline.
 * Its reach comes from the same constants as the outline.
 */
#include "presentation/Glyphs.h"

#include <QPainter>
#include <QPainterPathStroker>

namespace vantora::Glyphs {

namespace {

// Maps the unit square onto the largest square centred in box.
struct UnitSquare
{
    // A 30 by 20 box at (0, 0) gives side 20 and origin (5, 0), so (0.5, 0.5) maps to (15, 10).
    explicit UnitSquare(const QRectF& box)
        : side(std::min(box.width(), box.height()))
        , origin(box.center().x() - side / 2, box.center().y() - side / 2)
    {
    }

    QPointF operator()(double x, double y) const { return origin + QPointF(x * side, y * side); }

    // Must stay declared before origin, whose initialiser reads it.
    double side;
    QPointF origin;
};

QPen roundPen(const QColor& colour, double width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

} // namespace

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
    // The bar ends at 0.66 and the dot starts at 0.72, leaving a gap between them.
    mark.addRoundedRect(QRectF(at(0.44, 0.32), QSizeF(0.12 * s, 0.34 * s)), 0.05 * s, 0.05 * s);
    mark.addEllipse(QRectF(at(0.435, 0.72), QSizeF(0.13 * s, 0.13 * s)));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the pen falls inside the cut-out, so the 0.12 wide bar shows only 0.06 open. The other
    // half brings the lower corners out to the square's sides.
    painter.setPen(QPen(colour, 0.06 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(colour);
    painter.drawPath(triangle.subtracted(mark));
    painter.restore();
}

void cursorClick(QPainter& painter, const QRectF& box, const QColor& colour)
{
    const UnitSquare at(box);
    const double s = at.side;

    // The classic pointer outline, tip at the upper left, in units of a 12 by
    // 18.5 grid scaled into the lower right of the box.
    const QPointF tip = at(0.40, 0.30);
    // The pointer's height runs from 0.30 to 0.98 of the square, before the pen's width.
    const double u = 0.68 * s / 18.5;
    QPainterPath pointer;
    pointer.moveTo(tip);
    // Offsets are from the tip, not from the previous point.
    for (const auto& [x, y] : {std::pair{0.0, 16.0}, {4.0, 12.2}, {6.8, 18.5}, {9.4, 17.4}, {6.6, 11.2}, {12.0, 11.2}})
        pointer.lineTo(tip + QPointF(x * u, y * u));
    pointer.closeSubpath();

    QPainterPath marks;
    for (const auto& [from, to] : {std::pair{at(0.40, 0.18), at(0.40, 0.03)},
                                   {at(0.28, 0.30), at(0.13, 0.30)},
                                   {at(0.31, 0.21), at(0.19, 0.09)}}) {
        marks.moveTo(from);
        marks.lineTo(to);
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(roundPen(colour, 0.07 * s));
    painter.setBrush(colour);
    painter.drawPath(pointer);
    painter.setPen(roundPen(colour, 0.09 * s));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(marks);
    painter.restore();
}

namespace {

// The arrow's centre line and pen, in the unit square: the tail at the
// bottom is the point farthest from the centre.
constexpr double arrowTail = 0.92;
constexpr double arrowPen = 0.14;

} // namespace

QPainterPath arrowUpOutline(const QRectF& box)
{
    const UnitSquare at(box);
    QPainterPath arrow;
    arrow.moveTo(at(0.5, arrowTail));
    arrow.lineTo(at(0.5, 0.1));
    arrow.moveTo(at(0.17, 0.43));
    arrow.lineTo(at(0.5, 0.1));
    arrow.lineTo(at(0.83, 0.43));

    // Only the pen's width, cap and join shape the outline; black never shows.
    QPainterPathStroker stroker(roundPen(Qt::black, arrowPen * at.side));
    return stroker.createStroke(arrow);
}

double arrowUpReach(const QRectF& box)
{
    const UnitSquare at(box);
    // 0.42 to the tail plus 0.07 for its round cap is 0.49 of the side, so the ink stays within
    // the square at any angle.
    return (arrowTail - 0.5 + arrowPen / 2) * at.side;
}

void arrowUp(QPainter& painter, const QRectF& box, const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(arrowUpOutline(box), colour);
    painter.restore();
}

void monitor(QPainter& painter, const QRectF& box, const QColor& colour)
{
    const UnitSquare at(box);
    const double s = at.side;
    const double line = 0.1 * s;

    QPainterPath stand;
    // Overlaps the strokes of the screen's lower edge and the foot, so no gap shows.
    stand.addRect(QRectF(at(0.43, 0.72), at(0.57, 0.86)));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(roundPen(colour, line));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(at(0.05, 0.14), at(0.95, 0.72)), 0.08 * s, 0.08 * s);
    painter.drawLine(at(0.28, 0.88), at(0.72, 0.88));
    // An outline would widen the stand by the pen.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(stand);
    painter.restore();
}

} // namespace vantora::Glyphs
