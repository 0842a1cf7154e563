/*
 * Draws an identify card, with a large title over a subtitle, in one of two ways: over a dimming
 * scrim that fills the view, or alone, filling the view itself. Both start from styleFor(), which
 * picks one scale for fonts, padding, corners and border so that the card fits the monitor. With
 * the scrim, paintEvent() takes the card and its shadow from a kept image that cardImage() redraws
 * only when its place or the pixel ratio changes. Alone, paintCard() draws straight into the view,
 * with the scale still taken from the monitor size given to showCardAlone(). The first paint of
 * either kind is announced once through firstFrameShown.
 */
#include "presentation/OverlayView.h"

#include "platform/FloatingSurface.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vantora {

namespace {

constexpr double titleSize = 96;
constexpr double subtitleSize = 28;
constexpr double lineSpacing = 18;
constexpr double horizontalPadding = 60;
constexpr double verticalPadding = 40;
constexpr double cornerRadius = 28;
constexpr double borderWidth = 3;
constexpr double shadowRadius = 30;
// Room kept between a shrunk card and the monitor's edges.
constexpr double edgeMargin = 12;
// Below this the text would no longer read.
constexpr double smallestScale = 0.15;

QFont cardFont(double pixelSize, QFont::Weight weight)
{
    QFont f;
    // Cuts off fractions, so 28 at scale 0.15 gives 4 rather than 4.2. Qt accepts only pixel sizes
    // above zero, hence the lower bound.
    f.setPixelSize(std::max(1, int(pixelSize)));
    f.setWeight(weight);
    return f;
}

QPainterPath roundedRect(const QRectF& r, double radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// A soft shadow around the card without an offscreen blur: rings of falling
// opacity out to the blur radius, kept off the card so its colour stays true.
void paintShadow(QPainter& p, const QRectF& card, double radius, double corner)
{
    constexpr int rings = 15;
    const double step = radius / rings;
    QPainterPath outside;
    outside.addRect(card.adjusted(-2 * radius, -2 * radius, 2 * radius, 2 * radius));
    p.save();
    // The outer rectangle reaches two radii out and the widest ring only one, so the clip cuts
    // away nothing but the card's own area.
    p.setClipPath(outside.subtracted(roundedRect(card, corner)));
    p.setPen(Qt::NoPen);
    // The rings are filled shapes that overlap, so darkness adds up towards the card. At radius 30
    // they lie 2 apart; the outermost has a weight of exp(-3), about 0.05, the innermost about
    // 0.99. The corner radius grows with the spread to keep the outlines parallel.
    for (int i = rings; i >= 1; --i) {
        const double spread = i * step;
        const double weight = std::exp(-3.0 * (spread / radius) * (spread / radius));
        p.setBrush(QColor::fromRgbF(0, 0, 0, float(0.33 * weight / rings * 3.0)));
        p.drawPath(roundedRect(card.adjusted(-spread, -spread, spread, spread), corner + spread));
    }
    p.restore();
}

} // namespace

OverlayView::OverlayView(QString title, QString subtitle, QColor accent, QWidget* parent)
    : QWidget(parent)
    , title_(std::move(title))
    , subtitle_(std::move(subtitle))
    , accent_(std::move(accent))
{
    setAttribute(Qt::WA_TranslucentBackground);
}

OverlayView::Style OverlayView::styleAt(double scale)
{
    Style style;
    style.scale = scale;
    style.title = cardFont(titleSize * scale, QFont::ExtraBold);
    style.subtitle = cardFont(subtitleSize * scale, QFont::Medium);
    return style;
}

// The wider of the two lines sets the width. Padding keeps both results above zero even for empty
// texts, so styleFor() can divide by them.
QSizeF OverlayView::cardSize(const Style& style) const
{
    const QFontMetricsF titleMetrics(style.title);
    const QFontMetricsF subtitleMetrics(style.subtitle);
    const double contentWidth
        = std::max(titleMetrics.horizontalAdvance(title_), subtitleMetrics.horizontalAdvance(subtitle_));
    const double contentHeight = titleMetrics.height() + lineSpacing * style.scale + subtitleMetrics.height();
    return {contentWidth + 2 * horizontalPadding * style.scale, contentHeight + 2 * verticalPadding * style.scale};
}

// Full size where it fits; else text and padding shrink together until the
// card stands whole inside the view, however small the monitor.
OverlayView::Style OverlayView::styleFor(const QSizeF& viewSize) const
{
    // Negative for a view smaller than both margins; the fit then is negative too, and the search
    // below starts and ends at the smallest scale.
    const QSizeF room(viewSize.width() - 2 * edgeMargin, viewSize.height() - 2 * edgeMargin);
    Style style = styleAt(1);
    const QSizeF natural = cardSize(style);
    // The tighter direction decides: with 776 of room for a card 1000 wide, the scale is at most
    // 0.776. The 1.0 keeps a card from growing on a large monitor.
    const double fit = std::min({1.0, room.width() / natural.width(), room.height() / natural.height()});
    if (fit >= 1)
        return style;
    // Text does not shrink quite in proportion (hinting, whole pixel sizes).
    for (double scale = std::max(fit, smallestScale);; scale *= 0.95) {
        style = styleAt(scale);
        const QSizeF size = cardSize(style);
        // Fonts are measured again at each step. The second condition ends the loop whether or not
        // the card fits; the last step may land just below the limit, as from 0.155 to about
        // 0.147.
        if ((size.width() <= room.width() && size.height() <= room.height()) || scale <= smallestScale)
            return style;
    }
}

QRectF OverlayView::cardRect(const QSizeF& viewSize) const
{
    return cardRect(viewSize, styleFor(viewSize));
}

QRectF OverlayView::cardRect(const QSizeF& viewSize, const Style& style) const
{
    const QSizeF card = cardSize(style);
    return {QPointF((viewSize.width() - card.width()) / 2, (viewSize.height() - card.height()) / 2), card};
}

void OverlayView::showCardAlone(const QSizeF& monitorSize)
{
    // Kept because the view may be no larger than the card: scaling by the view's own size would
    // shrink the card again.
    aloneOn_ = monitorSize;
    update();
}

QRegion OverlayView::cardShape() const
{
    if (!aloneOn_)
        return QRegion(rect());
    const Style style = styleFor(*aloneOn_);
    // Placed at the view's origin, since paintEvent() fills rect() with the card. The size is
    // rounded outwards from the centred place on the monitor, so it can be a pixel more than the
    // card's own.
    const QRectF card(QPointF(), cardRect(*aloneOn_, style).toAlignedRect().size());
    return QRegion(roundedRect(card, cornerRadius * style.scale).toFillPolygon().toPolygon());
}

void OverlayView::paintEvent(QPaintEvent* event)
{
    if (aloneOn_) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintCard(p, QRectF(rect()), styleFor(*aloneOn_), /*shadow=*/false);
        announceFirstFrame();
        return;
    }
    QPainter p(this);
    // Replaces the pixels instead of blending with them, so the scrim has the same opacity however
    // often an area is repainted.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(event->rect(), QColor::fromRgbF(0, 0, 0, 0.45f));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const Style style = styleFor(size());
    // Must come before cardImageFor_ is read below, as this call brings it up to date.
    const QImage& image = cardImage(cardRect(size(), style), style);
    p.drawImage(cardImageFor_.topLeft(), image);
    announceFirstFrame();
}

// Reports one frame in the view's life, so a listener that counts signals counts each view once.
void OverlayView::announceFirstFrame()
{
    if (!frameShown_) {
        frameShown_ = true;
        // Queued: the frame is sent to the display after this returns.
        QMetaObject::invokeMethod(this, &OverlayView::firstFrameShown, Qt::QueuedConnection);
    }
}

const QImage& OverlayView::cardImage(const QRectF& card, const Style& style)
{
    // Whole pixels around the card and its shadow, so the card keeps the
    // place within a pixel that it has on screen.
    const double shadow = shadowRadius * style.scale + 1;
    const QRectF area = card.adjusted(-shadow, -shadow, shadow, shadow);
    const QRectF aligned = QRectF(area.toAlignedRect());
    const double pixelRatio = surface_ ? surface_->pixelRatio() : devicePixelRatioF();
    // The texts, accent and style are not compared: a change to any of them that left the area and
    // the ratio alone would keep the old picture.
    if (aligned != cardImageFor_ || cardImage_.devicePixelRatio() != pixelRatio) {
        cardImage_ = QImage((aligned.size() * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
        cardImage_.setDevicePixelRatio(pixelRatio);
        cardImage_.fill(Qt::transparent);
        QPainter p(&cardImage_);
        p.setRenderHint(QPainter::Antialiasing);
        // Shifts by whole units only: a card at 660.5 whose area starts at 629 is drawn at 31.5
        // and keeps its half.
        p.translate(-aligned.topLeft());
        paintCard(p, card, style, /*shadow=*/true);
        cardImageFor_ = aligned;
    }
    return cardImage_;
}

void OverlayView::paintCard(QPainter& p, const QRectF& card, const Style& style, bool shadow) const
{
    const double corner = cornerRadius * style.scale;
    if (shadow)
        paintShadow(p, card, shadowRadius * style.scale, corner);

    // Translucent over the scrim; alone, where nothing below shows through,
    // opaque in the tone it has over the scrim.
    QColor fill = accent_;
    // The flag selects the fill as well as the shadow. Over black, an opacity of 0.85 equals the
    // accent times 0.85, so an accent of (0, 122, 255) becomes about (0, 104, 217) when opaque.
    if (shadow)
        fill.setAlphaF(0.85f);
    else
        fill = QColor::fromRgbF(0.85f * fill.redF(), 0.85f * fill.greenF(), 0.85f * fill.blueF());
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(roundedRect(card, corner));

    // The border lies wholly inside the card's edge.
    const double border = std::max(1.0, borderWidth * style.scale);
    // A pen is centred on its path, so moving the path in by half the border puts the stroke's
    // outer side on the card's edge: 1.5 for a border of 3, with the corner radius going from 28
    // to 26.5.
    const double inset = border / 2;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.4f), border));
    p.drawPath(roundedRect(card.adjusted(inset, inset, -inset, -inset), corner - inset));

    const QFontMetricsF titleMetrics(style.title);
    const QFontMetricsF subtitleMetrics(style.subtitle);
    const double horizontal = horizontalPadding * style.scale;
    const double vertical = verticalPadding * style.scale;
    // Undoes the padding added by cardSize(). Both must use the same padding, spacing and font
    // heights, or the lines no longer fill the content area.
    const QRectF content = card.adjusted(horizontal, vertical, -horizontal, -vertical);
    const QRectF titleLine(content.left(), content.top(), content.width(), titleMetrics.height());
    const QRectF subtitleLine(content.left(), titleLine.bottom() + lineSpacing * style.scale, content.width(),
                              subtitleMetrics.height());

    p.setFont(style.title);
    p.setPen(Qt::white);
    // Without clipping, glyphs that reach beyond the measured line are still drawn whole.
    p.drawText(titleLine, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip, title_);
    p.setFont(style.subtitle);
    p.setPen(QColor::fromRgbF(1, 1, 1, 0.85f));
    p.drawText(subtitleLine, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip, subtitle_);
}

} // namespace vantora
