/*
 * Paints the pieces of a badge on first request and hands out the stored images afterwards.
 * Callers turn an angle or a fill fraction into a step with arrowStep or fillStep, then fetch the
 * image for that step, so nearby values share one image. A new pixel ratio drops every image, a
 * new colour only the fills; whatever was dropped is painted again when next asked for.
 */
#include "presentation/BadgeSprites.h"

#include "presentation/DistanceBar.h"
#include "presentation/Glyphs.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantora {

BadgeSprites::BadgeSprites(QSizeF glyphFrame, QRectF glyphBox, QSizeF barSize)
    : glyphFrame_(glyphFrame)
    , glyphBox_(glyphBox)
    , barSize_(barSize)
    , arrowOutline_(Glyphs::arrowUpOutline(glyphBox))
    , arrows_(arrowSteps)
{
}

// References obtained from fill() end here and in setColour, because the list that holds those
// images is emptied.
void BadgeSprites::setPixelRatio(double ratio)
{
    if (ratio == pixelRatio_)
        return;
    pixelRatio_ = ratio;
    arrows_.assign(arrowSteps, QImage());
    fills_.clear();
    cursor_ = monitor_ = track_ = rim_ = QImage();
}

void BadgeSprites::setColour(const QColor& active)
{
    if (active == active_)
        return;
    active_ = active;
    // The glyphs are white and the track and rim are painted without this colour, so they stay
    // valid.
    fills_.clear();
}

QImage BadgeSprites::blank(QSizeF size) const
{
    // Allocated in device pixels but painted in logical units: a 24 by 24 size at ratio 1.5 gives
    // 36 by 36 pixels.
    QImage image((size * pixelRatio_).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio_);
    image.fill(Qt::transparent);
    return image;
}

QImage BadgeSprites::painted(QSizeF size, const std::function<void(QPainter&)>& paint) const
{
    QImage image = blank(size);
    {
        // The inner scope ends the painter before the pixels are copied.
        QPainter p(&image);
        paint(p);
    }
    // A painted image keeps its paint engine (some kilobytes, more than the
    // pixels of a sprite) as long as it lives: hundreds of sprites keep only
    // a copy of their pixels.
    return image.copy();
}

int BadgeSprites::arrowStep(double angle)
{
    if (!std::isfinite(angle))
        return 0;
    // Subtracting the floor wraps any angle in radians into one turn: -π/2 is -0.25 turns and
    // becomes 0.75. An angle just short of a full turn can round up to arrowSteps itself, which
    // the modulo brings back to 0.
    const double turns = angle / (2 * std::numbers::pi);
    const long step = std::lround((turns - std::floor(turns)) * arrowSteps);
    return int(step % arrowSteps);
}

const QImage& BadgeSprites::arrow(int step)
{
    QImage& image = arrows_[std::size_t(step) % arrowSteps];
    if (image.isNull()) {
        image = painted(glyphFrame_, [&](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            // Screen rotation is clockwise for positive degrees, the angle
            // counter-clockwise from the right; the glyph points up to begin
            // with.
            const double angle = 2 * std::numbers::pi * step / arrowSteps;
            const QPointF centre(glyphFrame_.width() / 2, glyphFrame_.height() / 2);
            p.translate(centre);
            // Step 0 points right, so the upright glyph turns 90 degrees clockwise; a quarter turn
            // needs no rotation.
            p.rotate((std::numbers::pi / 2 - angle) * 180 / std::numbers::pi);
            p.translate(-centre);
            p.fillPath(arrowOutline_, Qt::white);
        });
    }
    return image;
}

const QImage& BadgeSprites::cursor()
{
    if (cursor_.isNull())
        cursor_ = painted(glyphFrame_, [&](QPainter& p) { Glyphs::cursorClick(p, glyphBox_, Qt::white); });
    return cursor_;
}

const QImage& BadgeSprites::monitor()
{
    if (monitor_.isNull())
        monitor_ = painted(glyphFrame_, [&](QPainter& p) { Glyphs::monitor(p, glyphBox_, Qt::white); });
    return monitor_;
}

int BadgeSprites::fillStep(double fill) const
{
    // A step is a quarter of a device pixel: a bar 40 wide at ratio 2 has 40 * 2 * 4 = 320 steps.
    const double steps = std::round(barSize_.width() * pixelRatio_ * 4);
    return int(std::lround(DistanceBar::filledWidth(fill, 1) * steps));
}

double BadgeSprites::fillOf(int step) const
{
    // Must match the count in fillStep, whose inverse this is: step 160 of 320 gives 0.5. A bar
    // without width has no steps and yields 0 instead of a division by zero.
    const double steps = std::round(barSize_.width() * pixelRatio_ * 4);
    return steps > 0 ? step / steps : 0;
}

const QImage& BadgeSprites::fill(int step)
{
    // Sized for the current pixel ratio, with one slot more than the highest step because step 0
    // has its own.
    if (fills_.empty())
        fills_.resize(std::size_t(fillStep(1)) + 1);
    QImage& image = fills_[std::size_t(std::clamp(step, 0, int(fills_.size()) - 1))];
    // Step 0 is never painted, so an empty bar gets a null image.
    if (image.isNull() && step > 0) {
        image = painted(barSize_, [&](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            DistanceBar{fillOf(step), active_, barSize_.width(), barSize_.height()}.paintFill(p, QPointF(0, 0));
        });
    }
    return image;
}

const QImage& BadgeSprites::track()
{
    if (track_.isNull()) {
        track_ = painted(barSize_, [&](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            // The fill of 0 and the unset colour only complete the DistanceBar; the same goes for
            // the rim.
            DistanceBar{0, {}, barSize_.width(), barSize_.height()}.paintTrack(p, QPointF(0, 0));
        });
    }
    return track_;
}

const QImage& BadgeSprites::rim()
{
    if (rim_.isNull()) {
        rim_ = painted(barSize_, [&](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            DistanceBar{0, {}, barSize_.width(), barSize_.height()}.paintRim(p, QPointF(0, 0));
        });
    }
    return rim_;
}

} // namespace vantora
