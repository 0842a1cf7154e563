#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>

class QPainter;

namespace vantora {

// The small capsule under a badge's glyph that grows with the pointer's
// distance: a dark track, a coloured part from the left and a faint rim.
struct DistanceBar
{
    double fill;
    QColor color;
    double width = 32;
    double height = 5;

    // The coloured part's width: fill clamped to 0…1 (NaN counts as 0) of width.
    static double filledWidth(double fill, double width);

    QSizeF size() const { return {width, height}; }
    void paint(QPainter& painter, const QPointF& topLeft) const;

    // What paint() draws, in its order, for a caller that keeps the track
    // drawn and redraws only the rest while the fill moves. They use the
    // painter's render hints and leave its pen and brush alone.
    void paintTrack(QPainter& painter, const QPointF& topLeft) const;
    void paintFill(QPainter& painter, const QPointF& topLeft) const;
    void paintRim(QPainter& painter, const QPointF& topLeft) const;
};

} // namespace vantora
