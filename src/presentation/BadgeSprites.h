#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <vector>

class QPainter;

namespace vantora {

// The pieces of a badge's indicator, each drawn once and then only copied:
// the glyphs (the arrow at every step of a turn), the bar's track and rim,
// and its coloured part at every step of its width. A frame of a moving
// pointer is then a handful of small copies instead of antialiased paths.
//
// Steps are finer than can be seen: an arrow step moves its tip by about a
// fifth of a pixel, a fill step is a quarter of a device pixel.
class BadgeSprites
{
public:
    static constexpr int arrowSteps = 256;

    // The glyphs fill a frame of this size with their box inside it; the bar
    // is barSize.
    BadgeSprites(QSizeF glyphFrame, QRectF glyphBox, QSizeF barSize);

    // All pieces at this many device pixels a point, in this colour; either
    // changing drops what was drawn before.
    void setPixelRatio(double ratio);
    void setColour(const QColor& active);
    double pixelRatio() const { return pixelRatio_; }

    // The step nearest an angle (counter-clockwise from the right, any
    // number of turns) and the angle of a step.
    static int arrowStep(double angle);
    const QImage& arrow(int step);
    const QImage& cursor();
    const QImage& monitor();

    // The step nearest a fill (0…1 of the bar), and the fill of a step.
    int fillStep(double fill) const;
    double fillOf(int step) const;
    // The coloured part at a step; null for an empty bar.
    const QImage& fill(int step);
    const QImage& track();
    const QImage& rim();

private:
    QImage blank(QSizeF size) const;
    QImage painted(QSizeF size, const std::function<void(QPainter&)>& paint) const;

    const QSizeF glyphFrame_;
    const QRectF glyphBox_;
    const QSizeF barSize_;
    const QPainterPath arrowOutline_;
    double pixelRatio_ = 1;
    QColor active_;
    std::vector<QImage> arrows_;
    std::vector<QImage> fills_;
    QImage cursor_;
    QImage monitor_;
    QImage track_;
    QImage rim_;
};

} // namespace vantora
