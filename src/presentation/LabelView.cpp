#include "presentation/LabelView.h"

#include "display/LabelModel.h"
#include "presentation/DistanceBar.h"
#include "presentation/Glyphs.h"
#include "presentation/Theme.h"

#include <QEasingCurve>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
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
constexpr double glyphFrameSide = 20;
constexpr double glyphSide = 16;
constexpr double glyphToBar = 4;
constexpr double compactBarWidth = 26;
constexpr double fullBarWidth = 30;
constexpr double barHeight = 5;
constexpr double indicatorHeight = glyphFrameSide + glyphToBar + barHeight;
// Whole pixels keep the bar's edges sharp.
const double indicatorTop = std::floor((pillHeight - indicatorHeight) / 2);
// Less than this, in device pixels, is not worth a frame.
constexpr double smallestVisibleMove = 0.25;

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

double indicatorWidth(double barWidth)
{
    return std::max(glyphFrameSide, barWidth);
}

double paddingFor(bool compact)
{
    return compact ? compactPadding : fullPadding;
}

double barWidthFor(bool compact, bool showsPointer)
{
    if (!showsPointer)
        return 0;
    return compact ? compactBarWidth : fullBarWidth;
}

QRectF glyphFrameFor(bool compact, double barWidth)
{
    // Without a bar the glyph alone is centred in the pill.
    const double top = barWidth > 0 ? indicatorTop : (pillHeight - glyphFrameSide) / 2;
    return {paddingFor(compact) + (indicatorWidth(barWidth) - glyphFrameSide) / 2, top, glyphFrameSide,
            glyphFrameSide};
}

QRectF glyphBox(const QRectF& frame)
{
    return {frame.center() - QPointF(glyphSide / 2, glyphSide / 2), QSizeF(glyphSide, glyphSide)};
}

QImage transparentImage(QSizeF size, double pixelRatio)
{
    QImage image((size * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

LabelView::LabelView(LabelModel& model, Theme& theme, bool compact, Pointer pointer, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , theme_(theme)
    , compact_(compact)
    , showsPointer_(pointer == Pointer::shown)
    , barWidth_(barWidthFor(compact, showsPointer_))
    , glyphFrame_(glyphFrameFor(compact, barWidth_))
    , barTopLeft_(paddingFor(compact) + (indicatorWidth(barWidth_) - barWidth_) / 2,
                  indicatorTop + glyphFrameSide + glyphToBar)
    , glyphPart_(glyphFrame_.toAlignedRect())
    , barPart_(QRectF(barTopLeft_, QSizeF(barWidth_, barHeight)).toAlignedRect())
    , arrowOutline_(Glyphs::arrowUpOutline(glyphBox(glyphFrame_)))
    , arrowReach_(Glyphs::arrowUpReach(glyphBox(glyphFrame_)))
    , textFont_(makeFont(13, QFont::DemiBold))
    , lineFont_(makeFont(11, QFont::Medium))
    , textMetrics_(textFont_)
    , lineMetrics_(lineFont_)
    , textWidth_(textMetrics_.horizontalAdvance(model.text()))
    , shapedText_(compact ? ShapedText() : shape(model.text(), textFont_))
    , here_(showsPointer_ && model.isHere() ? 1 : 0)
    , angle_(model.arrowAngle().value_or(0))
    , angleShown_(model.arrowAngle().has_value())
    , fill_(DistanceBar::filledWidth(model.distanceFill(), 1))
    , glyph_(glyphFor())
    , fadingGlyph_(glyph_)
    , paintedFill_(fill_)
    , paintedAngle_(angle_)
    , hereAnimation_(makeAnimation("isHere", 150, easeInOut(), here_, &LabelView::repaintAll))
    , lineAnimation_(makeAnimation("mouseOnName", 150, easeInOut(), line_, &LabelView::repaintAll))
    , fillAnimation_(makeAnimation("distanceFill", 100, QEasingCurve::Linear, fill_, &LabelView::fillFrame))
    , angleAnimation_(makeAnimation("arrowAngle", 80, QEasingCurve::Linear, angle_, &LabelView::angleFrame))
    , glyphAnimation_(makeAnimation("glyph", 0, QEasingCurve::Linear, glyphMix_, &LabelView::repaintGlyph))
{
    setAttribute(Qt::WA_TranslucentBackground);
    followLine();

    if (showsPointer_) {
        connect(&model_, &LabelModel::isHereChanged, this, &LabelView::followHere);
        connect(&model_, &LabelModel::mouseOnNameChanged, this, &LabelView::followLine);
        connect(&model_, &LabelModel::distanceFillChanged, this, &LabelView::followFill);
        connect(&model_, &LabelModel::arrowAngleChanged, this, &LabelView::followAngle);
    }
    connect(&theme_, &Theme::activeChanged, this, qOverload<>(&QWidget::update));
}

LabelView::ShapedText LabelView::shape(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    return {layout.glyphRuns(), line.isValid() ? line.ascent() : 0};
}

QVariantAnimation* LabelView::makeAnimation(const char* name, int milliseconds, const QEasingCurve& curve,
                                            double& value, void (LabelView::*onFrame)())
{
    auto* animation = new QVariantAnimation(this);
    animation->setObjectName(QLatin1String(name));
    animation->setDuration(milliseconds);
    animation->setEasingCurve(curve);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, &value, onFrame](const QVariant& v) {
        value = v.toDouble();
        (this->*onFrame)();
    });
    return animation;
}

void LabelView::repaintAll()
{
    update();
}

void LabelView::repaintGlyph()
{
    repaintPart(glyphPart_);
}

// Frames that move the picture by less than can be seen are left out, but
// never the last one, so that a change always ends on its goal.
void LabelView::fillFrame()
{
    if (fill_ != paintedFill_
        && (fill_ == fillAnimation_->endValue().toDouble() || visible(std::abs(fill_ - paintedFill_) * barWidth_)))
        repaintPart(barPart_);
}

void LabelView::angleFrame()
{
    if (angle_ != paintedAngle_
        && (angle_ == angleAnimation_->endValue().toDouble()
            || visible(std::abs(angle_ - paintedAngle_) * arrowReach_)))
        repaintPart(glyphPart_);
}

void LabelView::repaintPart(const QRect& part)
{
    // One rectangle costs less to draw and to send than two small ones.
    pendingPart_ |= part;
    update(pendingPart_);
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
    {
        // A stopped animation reports a new end as its value at once, a
        // frame that start() takes back again.
        const QSignalBlocker quiet(animation);
        animation->setStartValue(value);
        animation->setEndValue(to);
    }
    animation->start();
}

double LabelView::settled(const QVariantAnimation& animation, double value)
{
    return animation.state() == QAbstractAnimation::Stopped ? value : animation.endValue().toDouble();
}

bool LabelView::visible(double distance) const
{
    // Written so that a NaN counts as not visible.
    return distance * devicePixelRatioF() >= smallestVisibleMove;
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
    if (!showsPointer_)
        return Glyph::monitor;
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
        if (!angleShown_) {
            // An arrow that appears starts at its angle; only a turn is animated.
            angleAnimation_->stop();
            angle_ = *angle;
            repaintPart(glyphPart_);
        } else if (visible(std::abs(*angle - settled(*angleAnimation_, angle_)) * arrowReach_)) {
            // The turn as animated, the long way round for a jump past ±π.
            animate(angleAnimation_, angle_, *angle);
        }
    }
    // Without an angle the last one stays, for the arrow fading out.
    angleShown_ = angle.has_value();
    followGlyph(*angleAnimation_);
}

void LabelView::followFill()
{
    const double to = DistanceBar::filledWidth(model_.distanceFill(), 1);
    // Against the bar on screen, not the model's last value, so that small
    // steps add up until they show.
    if (visible(std::abs(to - settled(*fillAnimation_, fill_)) * barWidth_))
        animate(fillAnimation_, fill_, to);
}

void LabelView::followGlyph(const QVariantAnimation& cause)
{
    const Glyph wanted = glyphFor();
    if (wanted == glyph_)
        return;
    fadingGlyph_ = glyph_;
    glyph_ = wanted;
    glyphMix_ = 0;
    glyphAnimation_->setDuration(cause.duration());
    glyphAnimation_->setEasingCurve(cause.easingCurve());
    animate(glyphAnimation_, glyphMix_, 1);
    repaintPart(glyphPart_);
}

void LabelView::followLine()
{
    if (!compact_) {
        const std::optional<QString>& name = model_.mouseOnName();
        const bool shown = showsPointer_ && !model_.isHere() && name;
        if (shown) {
            QString text = tr("Mouse on %1").arg(*name);
            if (text != lineText_) {
                lineText_ = std::move(text);
                lineWidth_ = lineMetrics_.horizontalAdvance(lineText_);
                shapedLine_ = shape(lineText_, lineFont_);
            }
        }
        // A hidden line keeps its text while it fades out.
        if (shown != lineShown_) {
            lineShown_ = shown;
            animate(lineAnimation_, line_, shown ? 1 : 0);
        }
        update();
    }

    const double contentWidth = compact_
        ? indicatorWidth(barWidth_)
        : indicatorWidth(barWidth_) + contentSpacing + std::max(textWidth_, lineShown_ ? lineWidth_ : 0.0);
    const QSize size(int(std::ceil(contentWidth + 2 * paddingFor(compact_))), pillHeight);
    if (size == fittingSize_)
        return;
    fittingSize_ = size;
    setFixedSize(size);
    Q_EMIT fittingSizeChanged(size);
}

void LabelView::paintEvent(QPaintEvent* event)
{
    const QRect dirty = event->rect();
    pendingPart_ = {};
    QPainter p(this);
    p.drawImage(QPointF(0, 0), background());

    p.setRenderHint(QPainter::Antialiasing);
    if (dirty.intersects(glyphPart_)) {
        if (glyphMix_ < 1)
            paintGlyph(p, fadingGlyph_, 1 - glyphMix_);
        paintGlyph(p, glyph_, glyphMix_);
        paintedAngle_ = angle_;
    }
    if (showsPointer_ && dirty.intersects(barPart_)) {
        DistanceBar{fill_, theme_.active(), barWidth_, barHeight}.paintFill(p, barTopLeft_);
        p.drawImage(barTopLeft_, rimImage());
        paintedFill_ = fill_;
    }
}

const QImage& LabelView::background()
{
    BackgroundKey key{here_, theme_.active(), 0, {}, size(), devicePixelRatioF()};
    if (!compact_) {
        key.line = line_;
        if (line_ > 0)
            key.lineText = lineText_;
    }
    if (key != backgroundKey_) {
        background_ = transparentImage(size(), key.pixelRatio);
        QPainter p(&background_);
        paintBackground(p);
        backgroundKey_ = std::move(key);
    }
    return background_;
}

void LabelView::paintBackground(QPainter& p) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const QColor& active = theme_.active();
    const QRectF pill = QRectF(rect());
    QPainterPath fill;
    fill.addRoundedRect(pill, pillRadius, pillRadius);
    p.fillPath(fill, mix(QColor::fromRgbF(0, 0, 0, 0.6f), withAlpha(active, 0.85), here_));
    // The 1-wide border wholly inside the pill's edge, filled as the ring it
    // covers, which costs less than stroking it.
    QPainterPath border = fill;
    border.setFillRule(Qt::OddEvenFill);
    border.addRoundedRect(pill.adjusted(1, 1, -1, -1), pillRadius - 1, pillRadius - 1);
    p.fillPath(border, QColor::fromRgbF(1, 1, 1, float(mix(0.18, 0.65, here_))));

    if (showsPointer_)
        DistanceBar{fill_, active, barWidth_, barHeight}.paintTrack(p, barTopLeft_);

    if (!compact_) {
        const double left = paddingFor(compact_) + indicatorWidth(barWidth_) + contentSpacing;
        paintText(p, QRectF(left, 0, width() - paddingFor(compact_) - left, pillHeight));
    }
}

void LabelView::paintText(QPainter& p, const QRectF& column) const
{
    // The column stays centred while the second line grows in or out.
    const double height = textMetrics_.height() + line_ * (lineSpacing + lineMetrics_.height());
    const double top = (pillHeight - height) / 2;
    const auto draw = [&p](const ShapedText& text, QPointF baseline) {
        for (const QGlyphRun& run : text.runs)
            p.drawGlyphRun(baseline - QPointF(0, text.ascent), run);
    };

    p.save();
    // A line fading out may be wider than the pill has already become.
    p.setClipRect(column);
    p.setPen(Qt::white);
    draw(shapedText_, QPointF(column.left(), top + textMetrics_.ascent()));
    if (line_ > 0) {
        p.setOpacity(0.75 * line_);
        draw(shapedLine_, QPointF(column.left(), top + textMetrics_.height() + lineSpacing + lineMetrics_.ascent()));
    }
    p.restore();
}

void LabelView::paintGlyph(QPainter& p, Glyph glyph, double opacity)
{
    if (opacity <= 0)
        return;
    p.setOpacity(opacity);
    if (glyph == Glyph::arrow) {
        // Screen rotation is clockwise for positive degrees, the angle
        // counter-clockwise from the right; the glyph points up to begin with.
        p.save();
        p.translate(glyphFrame_.center());
        p.rotate((std::numbers::pi / 2 - angle_) * 180 / std::numbers::pi);
        p.translate(-glyphFrame_.center());
        p.fillPath(arrowOutline_, Qt::white);
        p.restore();
    } else {
        p.drawImage(glyphFrame_.topLeft(), glyphImage(glyph));
    }
    p.setOpacity(1);
}

const QImage& LabelView::glyphImage(Glyph glyph)
{
    QImage& image = glyph == Glyph::cursor ? cursorImage_ : monitorImage_;
    const double pixelRatio = devicePixelRatioF();
    if (image.isNull() || image.devicePixelRatio() != pixelRatio) {
        image = transparentImage(glyphFrame_.size(), pixelRatio);
        QPainter p(&image);
        const QRectF box = glyphBox(glyphFrame_.translated(-glyphFrame_.topLeft()));
        if (glyph == Glyph::cursor)
            Glyphs::cursorClick(p, box, Qt::white);
        else
            Glyphs::monitor(p, box, Qt::white);
    }
    return image;
}

const QImage& LabelView::rimImage()
{
    const double pixelRatio = devicePixelRatioF();
    if (rimImage_.isNull() || rimImage_.devicePixelRatio() != pixelRatio) {
        rimImage_ = transparentImage(QSizeF(barWidth_, barHeight), pixelRatio);
        QPainter p(&rimImage_);
        p.setRenderHint(QPainter::Antialiasing);
        DistanceBar{0, {}, barWidth_, barHeight}.paintRim(p, QPointF(0, 0));
    }
    return rimImage_;
}

} // namespace vantora
