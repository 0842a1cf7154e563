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

} // namespace Glyphs

} // namespace vantora
