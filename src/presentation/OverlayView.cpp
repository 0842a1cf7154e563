#include "presentation/OverlayView.h"

#include "platform/FloatingSurface.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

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

QFont font(double pixelSize, QFont::Weight weight)
{
    QFont f;
    f.setPixelSize(int(pixelSize));
    f.setWeight(weight);
    return f;
}

QFont titleFont()
{
    return font(titleSize, QFont::ExtraBold);
}

QFont subtitleFont()
{
    return font(subtitleSize, QFont::Medium);
}

QPainterPath roundedRect(const QRectF& r, double radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// A soft shadow around the card without an offscreen blur: rings of falling
// opacity out to the blur radius, kept off the card so its colour stays true.
void paintShadow(QPainter& p, const QRectF& card)
{
    constexpr int rings = 15;
    const double step = shadowRadius / rings;
    QPainterPath outside;
    outside.addRect(card.adjusted(-2 * shadowRadius, -2 * shadowRadius, 2 * shadowRadius, 2 * shadowRadius));
    p.save();
    p.setClipPath(outside.subtracted(roundedRect(card, cornerRadius)));
    p.setPen(Qt::NoPen);
    for (int i = rings; i >= 1; --i) {
        const double spread = i * step;
        const double weight = std::exp(-3.0 * (spread / shadowRadius) * (spread / shadowRadius));
        p.setBrush(QColor::fromRgbF(0, 0, 0, float(0.33 * weight / rings * 3.0)));
        p.drawPath(roundedRect(card.adjusted(-spread, -spread, spread, spread), cornerRadius + spread));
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

QRectF OverlayView::cardRect(const QSizeF& viewSize) const
{
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF subtitleMetrics(subtitleFont());
    const double contentWidth
        = std::max(titleMetrics.horizontalAdvance(title_), subtitleMetrics.horizontalAdvance(subtitle_));
    const double contentHeight = titleMetrics.height() + lineSpacing + subtitleMetrics.height();
    const QSizeF card(contentWidth + 2 * horizontalPadding, contentHeight + 2 * verticalPadding);
    return {QPointF((viewSize.width() - card.width()) / 2, (viewSize.height() - card.height()) / 2), card};
}

void OverlayView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(event->rect(), QColor::fromRgbF(0, 0, 0, 0.45f));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRectF card = cardRect(size());
    const QImage& image = cardImage(card);
    p.drawImage(cardImageFor_.topLeft(), image);

    if (!frameShown_) {
        frameShown_ = true;
        // Queued: the frame is sent to the display after this returns.
        QMetaObject::invokeMethod(this, &OverlayView::firstFrameShown, Qt::QueuedConnection);
    }
}

const QImage& OverlayView::cardImage(const QRectF& card)
{
    // Whole pixels around the card and its shadow, so the card keeps the
    // place within a pixel that it has on screen.
    const QRectF area = card.adjusted(-shadowRadius - 1, -shadowRadius - 1, shadowRadius + 1, shadowRadius + 1);
    const QRectF aligned = QRectF(area.toAlignedRect());
    const double pixelRatio = surface_ ? surface_->pixelRatio() : devicePixelRatioF();
    if (aligned != cardImageFor_ || cardImage_.devicePixelRatio() != pixelRatio) {
        cardImage_ = QImage((aligned.size() * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
        cardImage_.setDevicePixelRatio(pixelRatio);
        cardImage_.fill(Qt::transparent);
        QPainter p(&cardImage_);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-aligned.topLeft());
        paintCard(p, card);
        cardImageFor_ = aligned;
    }
    return cardImage_;
}

void OverlayView::paintCard(QPainter& p, const QRectF& card) const
{
    paintShadow(p, card);

    QColor fill = accent_;
    fill.setAlphaF(0.85f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(roundedRect(card, cornerRadius));

    // The border lies wholly inside the card's edge.
    const double inset = borderWidth / 2;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.4f), borderWidth));
    p.drawPath(roundedRect(card.adjusted(inset, inset, -inset, -inset), cornerRadius - inset));

    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF subtitleMetrics(subtitleFont());
    const QRectF content = card.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const QRectF titleLine(content.left(), content.top(), content.width(), titleMetrics.height());
    const QRectF subtitleLine(content.left(), titleLine.bottom() + lineSpacing, content.width(),
                              subtitleMetrics.height());

    p.setFont(titleFont());
    p.setPen(Qt::white);
    p.drawText(titleLine, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip, title_);
    p.setFont(subtitleFont());
    p.setPen(QColor::fromRgbF(1, 1, 1, 0.85f));
    p.drawText(subtitleLine, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip, subtitle_);
}

} // namespace vantora
