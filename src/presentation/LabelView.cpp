#include "presentation/LabelView.h"

#include "app/Theme.h"
#include "display/LabelModel.h"
#include "presentation/DistanceBar.h"
#include "presentation/Glyphs.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantora {

namespace {

constexpr int pillHeight = 40;
constexpr double pillRadius = pillHeight / 2.0;
constexpr double compactPadding = 8;
constexpr double fullPadding = 14;
constexpr double contentSpacing = 10;
constexpr double lineSpacing = 1;
constexpr double glyphFrame = 20;
constexpr double glyphSide = 16;
constexpr double glyphToBar = 4;
constexpr double compactBarWidth = 26;
constexpr double fullBarWidth = 30;
constexpr double barHeight = 5;
constexpr double indicatorHeight = glyphFrame + glyphToBar + barHeight;
// Whole pixels keep the bar's edges sharp.
const double indicatorTop = std::floor((pillHeight - indicatorHeight) / 2);

QFont makeFont(int pixelSize, QFont::Weight weight)
{
    QFont f;
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

double mix(double from, double to, double t)
{
    return from + (to - from) * t;
}

QColor mix(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(float(mix(from.redF(), to.redF(), t)), float(mix(from.greenF(), to.greenF(), t)),
                            float(mix(from.blueF(), to.blueF(), t)), float(mix(from.alphaF(), to.alphaF(), t)));
}

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

} // namespace

LabelView::LabelView(LabelModel& model, bool compact, QWidget* parent)
    : LabelView(model, Theme::shared(), compact, parent)
{
}

LabelView::LabelView(LabelModel& model, Theme& theme, bool compact, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , theme_(theme)
    , compact_(compact)
    , textFont_(makeFont(13, QFont::DemiBold))
    , lineFont_(makeFont(11, QFont::Medium))
    , textMetrics_(textFont_)
    , lineMetrics_(lineFont_)
    , textWidth_(textMetrics_.horizontalAdvance(model.text()))
    , here_(model.isHere() ? 1 : 0)
    , angle_(model.arrowAngle().value_or(0))
    , angleShown_(model.arrowAngle().has_value())
    , fill_(DistanceBar::filledWidth(model.distanceFill(), 1))
    , glyph_(glyphFor())
    , fadingGlyph_(glyph_)
    , hereAnimation_(makeAnimation("isHere", 150, easeInOut(), here_))
    , lineAnimation_(makeAnimation("mouseOnName", 150, easeInOut(), line_))
    , fillAnimation_(makeAnimation("distanceFill", 100, QEasingCurve::Linear, fill_))
    , angleAnimation_(makeAnimation("arrowAngle", 80, QEasingCurve::Linear, angle_))
    , glyphAnimation_(makeAnimation("glyph", 0, QEasingCurve::Linear, glyphMix_))
{
    setAttribute(Qt::WA_TranslucentBackground);
    followLine();

    connect(&model_, &LabelModel::isHereChanged, this, &LabelView::followHere);
    connect(&model_, &LabelModel::mouseOnNameChanged, this, &LabelView::followLine);
    connect(&model_, &LabelModel::distanceFillChanged, this, &LabelView::followFill);
    connect(&model_, &LabelModel::arrowAngleChanged, this, &LabelView::followAngle);
    connect(&theme_, &Theme::activeChanged, this, qOverload<>(&QWidget::update));
}

QVariantAnimation* LabelView::makeAnimation(const char* name, int milliseconds, const QEasingCurve& curve,
                                            double& value)
{
    auto* animation = new QVariantAnimation(this);
    animation->setObjectName(QLatin1String(name));
    animation->setDuration(milliseconds);
    animation->setEasingCurve(curve);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, &value](const QVariant& v) {
        value = v.toDouble();
        update();
    });
    return animation;
}

void LabelView::animate(QVariantAnimation* animation, double& value, double to)
{
    animation->stop();
    // Nothing to move when hidden, or when the screen already shows the goal.
    if (!isVisible() || value == to) {
        value = to;
        return;
    }
    // From what is on screen, so an interrupted animation carries on smoothly.
    animation->setStartValue(value);
    animation->setEndValue(to);
    animation->start();
}

void LabelView::settle()
{
    for (QVariantAnimation* animation :
         {hereAnimation_, lineAnimation_, fillAnimation_, angleAnimation_, glyphAnimation_}) {
        if (animation->state() != QAbstractAnimation::Stopped)
            animation->setCurrentTime(animation->duration());
    }
}

void LabelView::hideEvent(QHideEvent* event)
{
    settle();
    QWidget::hideEvent(event);
}

LabelView::Glyph LabelView::glyphFor() const
{
    if (model_.isHere())
        return Glyph::cursor;
    return model_.arrowAngle() ? Glyph::arrow : Glyph::monitor;
}

void LabelView::followHere()
{
    animate(hereAnimation_, here_, model_.isHere() ? 1 : 0);
    followGlyph(*hereAnimation_);
    followLine();
}

void LabelView::followAngle()
{
    const std::optional<double>& angle = model_.arrowAngle();
    if (angle) {
        // An arrow that appears starts at its angle; only a turn is animated.
        if (angleShown_) {
            animate(angleAnimation_, angle_, *angle);
        } else {
            angleAnimation_->stop();
            angle_ = *angle;
        }
    }
    // Without an angle the last one stays, for the arrow fading out.
    angleShown_ = angle.has_value();
    followGlyph(*angleAnimation_);
}

void LabelView::followFill()
{
    animate(fillAnimation_, fill_, DistanceBar::filledWidth(model_.distanceFill(), 1));
}

void LabelView::followGlyph(const QVariantAnimation& cause)
{
    const Glyph wanted = glyphFor();
    if (wanted == glyph_) {
        update();
        return;
    }
    fadingGlyph_ = glyph_;
    glyph_ = wanted;
    glyphMix_ = 0;
    glyphAnimation_->setDuration(cause.duration());
    glyphAnimation_->setEasingCurve(cause.easingCurve());
    animate(glyphAnimation_, glyphMix_, 1);
    update();
}

void LabelView::followLine()
{
    if (!compact_) {
        const std::optional<QString>& name = model_.mouseOnName();
        const bool shown = !model_.isHere() && name;
        if (shown) {
            lineText_ = tr("Mouse on %1").arg(*name);
            lineWidth_ = lineMetrics_.horizontalAdvance(lineText_);
        }
        // A hidden line keeps its text while it fades out.
        if (shown != lineShown_) {
            lineShown_ = shown;
            animate(lineAnimation_, line_, shown ? 1 : 0);
        }
        update();
    }

    const double contentWidth = compact_
        ? compactBarWidth
        : std::max(glyphFrame, fullBarWidth) + contentSpacing + std::max(textWidth_, lineShown_ ? lineWidth_ : 0.0);
    const double padding = compact_ ? compactPadding : fullPadding;
    const QSize size(int(std::ceil(contentWidth + 2 * padding)), pillHeight);
    if (size == fittingSize_)
        return;
    fittingSize_ = size;
    setFixedSize(size);
    Q_EMIT fittingSizeChanged(size);
}

void LabelView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const QColor& active = theme_.active();
    const QRectF pill = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(mix(QColor::fromRgbF(0, 0, 0, 0.6f), withAlpha(active, 0.85), here_));
    p.drawRoundedRect(pill, pillRadius, pillRadius);
    // The border lies wholly inside the pill's edge.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, float(mix(0.18, 0.65, here_))), 1));
    p.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), pillRadius - 0.5, pillRadius - 0.5);

    const double padding = compact_ ? compactPadding : fullPadding;
    const double barWidth = compact_ ? compactBarWidth : fullBarWidth;
    const double indicatorWidth = std::max(glyphFrame, barWidth);
    const QRectF frame(padding + (indicatorWidth - glyphFrame) / 2, indicatorTop, glyphFrame, glyphFrame);
    if (glyphMix_ < 1)
        paintGlyph(p, fadingGlyph_, frame, 1 - glyphMix_);
    paintGlyph(p, glyph_, frame, glyphMix_);

    const DistanceBar bar{fill_, active, barWidth, barHeight};
    bar.paint(p, QPointF(padding + (indicatorWidth - barWidth) / 2, indicatorTop + glyphFrame + glyphToBar));

    if (!compact_) {
        const double left = padding + indicatorWidth + contentSpacing;
        paintText(p, QRectF(left, 0, width() - padding - left, pillHeight));
    }
}

void LabelView::paintGlyph(QPainter& p, Glyph glyph, const QRectF& frame, double opacity) const
{
    if (opacity <= 0)
        return;
    p.save();
    p.setOpacity(opacity);
    const QRectF box(frame.center() - QPointF(glyphSide / 2, glyphSide / 2), QSizeF(glyphSide, glyphSide));
    switch (glyph) {
    case Glyph::cursor:
        Glyphs::cursorClick(p, box, Qt::white);
        break;
    case Glyph::arrow:
        // Screen rotation is clockwise for positive degrees, the angle
        // counter-clockwise from the right; the glyph points up to begin with.
        p.translate(frame.center());
        p.rotate((std::numbers::pi / 2 - angle_) * 180 / std::numbers::pi);
        p.translate(-frame.center());
        Glyphs::arrowUp(p, box, Qt::white);
        break;
    case Glyph::monitor:
        Glyphs::monitor(p, box, Qt::white);
        break;
    }
    p.restore();
}

void LabelView::paintText(QPainter& p, const QRectF& column) const
{
    // The column stays centred while the second line grows in or out.
    const double height = textMetrics_.height() + line_ * (lineSpacing + lineMetrics_.height());
    const double top = (pillHeight - height) / 2;

    p.save();
    // A line fading out may be wider than the pill has already become.
    p.setClipRect(column);
    p.setPen(Qt::white);
    p.setFont(textFont_);
    p.drawText(QPointF(column.left(), top + textMetrics_.ascent()), model_.text());
    if (line_ > 0) {
        p.setOpacity(0.75 * line_);
        p.setFont(lineFont_);
        p.drawText(QPointF(column.left(), top + textMetrics_.height() + lineSpacing + lineMetrics_.ascent()),
                   lineText_);
    }
    p.restore();
}

} // namespace vantora
