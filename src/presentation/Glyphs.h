#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace vantora {

// The program's own symbols, drawn as paths so they scale to any size.
namespace Glyphs {

// A filled triangle with an exclamation mark cut out of it.
void warningTriangle(QPainter& painter, const QRectF& box, const QColor& colour);

// An arrow pointer with three short click marks off its tip.
void cursorClick(QPainter& painter, const QRectF& box, const QColor& colour);

// An arrow pointing up, symmetric about the box's centre line so that a
// rotation about the centre turns it in place.
void arrowUp(QPainter& painter, const QRectF& box, const QColor& colour);

// The ink of arrowUp as one filled outline, for a caller that keeps it and
// fills it turned many times.
QPainterPath arrowUpOutline(const QRectF& box);

// How far arrowUp's ink reaches from the box's centre: how far its farthest
// point travels per radian it turns.
double arrowUpReach(const QRectF& box);

// A monitor: a screen outline on a short stand.
void monitor(QPainter& painter, const QRectF& box, const QColor& colour);

} // namespace Glyphs

} // namespace vantora
