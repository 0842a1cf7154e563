#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>

#include <cstdint>

namespace vantora {

// Copies and blends of premultiplied ARGB32 pictures at whole device
// pixels, for the few small pieces of a badge's frame, without the set-up a
// painter costs for each.
namespace Blend {

// Each channel of a premultiplied pixel scaled by a/255, rounded.
QRgb scaled(QRgb pixel, std::uint32_t a);

// Replaces the pixels of target at `at` with those of source's part,
// clipped to the target.
void copy(QImage& target, QPoint at, const QImage& source, const QRect& part);
// Draws source over target at `at` with an opacity of 0…1, clipped to the
// target.
void over(QImage& target, QPoint at, const QImage& source, double opacity = 1);

} // namespace Blend

} // namespace vantora
