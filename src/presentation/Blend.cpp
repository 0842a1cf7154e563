/*
 * Moves premultiplied 32-bit pixels between images row by row. Both copy() and over() ask clip()
 * which target rectangle is hit and where it begins in the source; over() then mixes pixels
 * through scaled(). The rows are read as four-byte pixels, so both images must have that layout.
 */
#include "presentation/Blend.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vantora::Blend {

QRgb scaled(QRgb x, std::uint32_t a)
{
    // Two channels share each multiplication, sixteen bits apiece, so products cannot spill into
    // each other. Adding the product's high byte and a half makes the shift a rounded division by
    // 255: channel 200 with a 128 gives 25600 + 100 + 128, shifted to 100.
    std::uint32_t t = (x & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return x | t;
}

namespace {

// Where a picture of size lands at `at` within target, and where that
// starts in the picture.
struct Span
{
    QRect onTarget;
    QPoint fromSource;
};

Span clip(const QImage& target, QPoint at, const QRect& part)
{
    const QRect onTarget = QRect(at, part.size()) & target.rect();
    // Ten pixels placed at x -3 keep seven, starting at source column 3.
    return {onTarget, part.topLeft() + (onTarget.topLeft() - at)};
}

} // namespace

void copy(QImage& target, QPoint at, const QImage& source, const QRect& part)
{
    const Span span = clip(target, at, part & source.rect());
    if (span.onTarget.isEmpty())
        return;
    const std::size_t bytes = std::size_t(span.onTarget.width()) * 4;
    for (int row = 0; row < span.onTarget.height(); ++row) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(span.fromSource.y() + row))
            + span.fromSource.x();
        auto* to = reinterpret_cast<QRgb*>(target.scanLine(span.onTarget.y() + row)) + span.onTarget.x();
        std::memcpy(to, from, bytes);
    }
}

void over(QImage& target, QPoint at, const QImage& source, double opacity)
{
    const auto alpha = std::uint32_t(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
    if (alpha == 0)
        return;
    const Span span = clip(target, at, source.rect());
    for (int row = 0; row < span.onTarget.height(); ++row) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(span.fromSource.y() + row))
            + span.fromSource.x();
        auto* to = reinterpret_cast<QRgb*>(target.scanLine(span.onTarget.y() + row)) + span.onTarget.x();
        for (int x = 0; x < span.onTarget.width(); ++x) {
            const QRgb s = alpha == 255 ? from[x] : scaled(from[x], alpha);
            const std::uint32_t a = qAlpha(s);
            // Premultiplied colour never exceeds its alpha, so the sum below stays within 255 per
            // channel.
            if (a == 255)
                to[x] = s;
            else if (a != 0)
                to[x] = s + scaled(to[x], 255 - a);
        }
    }
}

} // namespace vantora::Blend
