#include "presentation/LabelView.h"

#include "display/LabelModel.h"
#include "platform/FloatingSurface.h"
#include "presentation/Blend.h"
#include "presentation/DistanceBar.h"
#include "presentation/Glyphs.h"
#include "presentation/Theme.h"

#include <QPaintEvent>
#include <QPainterPath>
#include <QPainter>
#include <QTextLayout>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>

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
// Where the text layers hold a line's baseline.
constexpr double layerBaseline = 20;
// Steps of the fades. The pill's colour and the second line take few
// enough that the pictures of a crossing are drawn once and then reused at
// every crossing after; a step is still less than a 150 ms fade changes
// from one frame to the next.
constexpr int backgroundSteps = 16;
constexpr int glyphSteps = 32;
// The pictures of the pill kept for reuse.
constexpr std::size_t keptBackgrounds = 40;

constexpr int hereMs = 150;
constexpr int lineMs = 150;
constexpr int fillMs = 100;
constexpr int angleMs = 80;

QFont makeFont(int pixelSize, QFont::Weight weight)
{
    QFont f;
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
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

int fadeStep(double value, int steps)
{
    return int(std::lround(std::clamp(value, 0.0, 1.0) * steps));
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

QImage transparentImage(QSize size, double pixelRatio)
{
    QImage image((QSizeF(size) * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    return image;
}

// The pill in one colour with its border over it in another, from the
// coverage of each: what filling their paths would draw, in one pass. Each
// row's plain inside, where only the pill covers and covers fully, is one
// run of a single colour.
void paintPill(QImage& target, const QImage& pill, const QImage& ring, const std::vector<std::pair<int, int>>& inside,
               QRgb pillColour, QRgb ringColour)
{
    const int width = target.width();
    const int height = target.height();
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(y));
        const uchar* p = pill.constScanLine(y);
        const uchar* r = ring.constScanLine(y);
        const auto [from, to] = inside[std::size_t(y)];
        std::fill(out + from, out + to, pillColour);
        for (int x = 0; x < width; ++x) {
            if (x == from)
                x = to;
            if (x >= width)
                break;
            const QRgb border = Blend::scaled(ringColour, r[x]);
            out[x] = border + Blend::scaled(Blend::scaled(pillColour, p[x]), 255 - qAlpha(border));
        }
    }
}

// Per row, the run of pixels the pill covers fully and the ring not at all.
std::vector<std::pair<int, int>> plainInside(const QImage& pill, const QImage& ring)
{
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < pill.height(); ++y) {
        const uchar* p = pill.constScanLine(y);
        const uchar* r = ring.constScanLine(y);
        int from = 0;
        while (from < pill.width() && !(p[from] == 255 && r[from] == 0))
            ++from;
        int to = from;
        while (to < pill.width() && p[to] == 255 && r[to] == 0)
            ++to;
        runs.emplace_back(from, to);
    }
    return runs;
}

QRgb premultiplied(const QColor& colour)
{
    return qPremultiply(colour.rgba());
}

} // namespace

bool LabelView::IndicatorKey::sameGlyph(const IndicatorKey& o) const
{
    return glyph == o.glyph && fading == o.fading && mix == o.mix && arrow == o.arrow && pixelRatio == o.pixelRatio;
}

bool LabelView::IndicatorKey::sameBar(const IndicatorKey& o) const
{
    return fill == o.fill && active == o.active && pixelRatio == o.pixelRatio;
}

LabelView::LabelView(LabelModel& model, Theme& theme, FrameClock& clock, bool compact, Pointer pointer,
                     QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , theme_(theme)
    , clock_(clock)
    , compact_(compact)
    , showsPointer_(pointer == Pointer::shown)
    , barWidth_(barWidthFor(compact, showsPointer_))
    , glyphFrame_(glyphFrameFor(compact, barWidth_))
    , barTopLeft_(paddingFor(compact) + (indicatorWidth(barWidth_) - barWidth_) / 2,
                  indicatorTop + glyphFrameSide + glyphToBar)
    , glyphPart_(glyphFrame_.toAlignedRect())
    , barPart_(QRectF(barTopLeft_, QSizeF(barWidth_, barHeight)).toAlignedRect())
    , arrowReach_(Glyphs::arrowUpReach(glyphBox(glyphFrame_)))
    , textFont_(makeFont(13, QFont::DemiBold))
    , lineFont_(makeFont(11, QFont::Medium))
    , textMetrics_(textFont_)
    , lineMetrics_(lineFont_)
    , textWidth_(textMetrics_.horizontalAdvance(model.text()))
    , textHeight_(textMetrics_.height())
    , textAscent_(textMetrics_.ascent())
    , lineHeight_(lineMetrics_.height())
    , lineAscent_(lineMetrics_.ascent())
    , shapedText_(compact ? ShapedText() : shape(model.text(), textFont_))
    , sprites_(glyphFrame_.size(), glyphBox(QRectF(QPointF(0, 0), glyphFrame_.size())),
               QSizeF(barWidth_, barHeight))
{
    setAttribute(Qt::WA_TranslucentBackground);
    here_.value = showsPointer_ && model.isHere() ? 1 : 0;
    angle_.value = model.arrowAngle().value_or(0);
    angleShown_ = model.arrowAngle().has_value();
    fill_.value = DistanceBar::filledWidth(model.distanceFill(), 1);
    glyph_ = fadingGlyph_ = glyphFor();
    glyphMix_.value = 1;
    active_ = theme.active();
    sprites_.setColour(active_);
    followLine();
    size_ = size();
    makeTextLayers();

    if (showsPointer_) {
        connect(&model_, &LabelModel::isHereChanged, this, &LabelView::followHere);
        connect(&model_, &LabelModel::mouseOnNameChanged, this, &LabelView::followLine);
        connect(&model_, &LabelModel::distanceFillChanged, this, &LabelView::followFill);
        connect(&model_, &LabelModel::arrowAngleChanged, this, &LabelView::followAngle);
    }
    connect(&theme_, &Theme::activeChanged, this, &LabelView::followTheme);
}

LabelView::~LabelView()
{
    clock_.forget(*this);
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

void LabelView::setSurface(FloatingSurface* surface)
{
    const std::lock_guard held(clock_.lock());
    surface_ = surface;
    syncWithWidget();
}

bool LabelView::isAnimating() const
{
    const std::lock_guard held(clock_.lock());
    return animating();
}

bool LabelView::animating() const
{
    return here_.running || line_.running || fill_.running || angle_.running || glyphMix_.running;
}

void LabelView::animate(Animated& value, double to, int milliseconds, Curve curve)
{
    // Nothing to move when hidden, or when the screen already shows the goal.
    if (!visible_ || value.value == to) {
        value.value = to;
        value.running = false;
        wake();
        return;
    }
    // From what is on screen, so an interrupted change carries on smoothly.
    value.change = {value.value, to, clock_.now(), double(milliseconds), curve};
    value.running = true;
    clock_.wake(*this);
}

bool LabelView::visible(double distance) const
{
    // Written so that a NaN counts as not visible.
    return distance * ratio_ >= smallestVisibleMove;
}

void LabelView::settle()
{
    for (Animated* a : {&here_, &line_, &fill_, &angle_, &glyphMix_}) {
        if (a->running) {
            a->value = a->change.to;
            a->running = false;
        }
    }
}

void LabelView::showEvent(QShowEvent* event)
{
    {
        const std::lock_guard held(clock_.lock());
        visible_ = true;
        syncWithWidget();
    }
    QWidget::showEvent(event);
}

void LabelView::hideEvent(QHideEvent* event)
{
    {
        const std::lock_guard held(clock_.lock());
        visible_ = false;
        settle();
        pending_ = stale_ = {};
    }
    QWidget::hideEvent(event);
}

void LabelView::resizeEvent(QResizeEvent* event)
{
    {
        const std::lock_guard held(clock_.lock());
        syncWithWidget();
    }
    QWidget::resizeEvent(event);
}

void LabelView::syncWithWidget()
{
    // The surface knows the scale it shows the badge at; the widget may not
    // be a window of the toolkit's at all.
    const double ratio = surface_ ? surface_->pixelRatio() : devicePixelRatioF();
    if (size() == size_ && ratio == ratio_)
        return;
    size_ = size();
    ratio_ = ratio;
    sprites_.setPixelRatio(ratio);
    makeTextLayers();
}

void LabelView::wake()
{
    if (visible_)
        clock_.wake(*this);
}

void LabelView::onMainThread(const QRect& part)
{
    // Frames may be made on the clock's own thread; widgets are the main
    // thread's.
    if (QThread::currentThread() == thread())
        update(part);
    else
        QMetaObject::invokeMethod(this, [this, part] { update(part); }, Qt::QueuedConnection);
}

bool LabelView::advance(double now)
{
    for (Animated* a : {&here_, &line_, &fill_, &angle_, &glyphMix_}) {
        if (a->running) {
            a->value = a->change.valueAt(now);
            a->running = a->change.runsAt(now);
        }
    }
    const BackgroundKey background = backgroundKey();
    const IndicatorKey indicator = indicatorKey();
    if (background != shownBackground_) {
        pending_ = QRect(QPoint(0, 0), size_);
    } else {
        if (!indicator.sameGlyph(shownIndicator_))
            pending_ |= glyphPart_;
        if (showsPointer_ && !indicator.sameBar(shownIndicator_))
            pending_ |= barPart_;
    }
    return animating();
}

void LabelView::presentFrame()
{
    presented_ = false;
    if (!visible_) {
        pending_ = {};
        return;
    }
    const QRect part = pending_ & QRect(QPoint(0, 0), size_);
    pending_ = {};
    if (!part.isEmpty()) {
        if (surface_ && surface_->presentsDirectly()) {
            QImage& frame = frameFor(part.size());
            compose(frame, part);
            // The view is the whole of its window.
            surface_->present(frame, part.topLeft());
            presented_ = true;
            stale_ |= part;
        } else {
            onMainThread(part);
        }
    }
    // Once the change has ended the toolkit draws what went past it, so
    // that it has the picture to show again when asked.
    if (!animating() && !stale_.isEmpty()) {
        onMainThread(stale_);
        stale_ = {};
    }
}

void LabelView::framesDone()
{
    if (presented_)
        surface_->flushFrames();
}

QImage& LabelView::frameFor(QSize size)
{
    const QSize pixels = (QSizeF(size) * ratio_).toSize();
    // A frame is one of a few sizes (the glyph, the bar, both, the whole
    // badge); an image kept for each keeps its paint engine too.
    for (QImage& frame : frames_) {
        if (frame.size() == pixels && frame.devicePixelRatio() == ratio_)
            return frame;
    }
    if (frames_.size() >= 4)
        frames_.erase(frames_.begin());
    frames_.emplace_back(pixels, QImage::Format_ARGB32_Premultiplied);
    frames_.back().setDevicePixelRatio(ratio_);
    return frames_.back();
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
    const std::lock_guard held(clock_.lock());
    animate(here_, model_.isHere() ? 1 : 0, hereMs, Curve::easeInOut);
    followGlyph(hereMs, Curve::easeInOut);
    followLine();
}

void LabelView::followAngle()
{
    const std::lock_guard held(clock_.lock());
    const std::optional<double>& angle = model_.arrowAngle();
    if (angle) {
        if (!angleShown_) {
            // An arrow that appears starts at its angle; only a turn is animated.
            angle_.value = *angle;
            angle_.running = false;
            wake();
        } else if (visible(std::abs(*angle - angle_.settled()) * arrowReach_)) {
            // The turn as animated, the long way round for a jump past ±π.
            animate(angle_, *angle, angleMs, Curve::linear);
        }
    }
    // Without an angle the last one stays, for the arrow fading out.
    angleShown_ = angle.has_value();
    followGlyph(angleMs, Curve::linear);
}

void LabelView::followFill()
{
    const std::lock_guard held(clock_.lock());
    const double to = DistanceBar::filledWidth(model_.distanceFill(), 1);
    // Against the bar on screen, not the model's last value, so that small
    // steps add up until they show.
    if (visible(std::abs(to - fill_.settled()) * barWidth_))
        animate(fill_, to, fillMs, Curve::linear);
}

void LabelView::followTheme()
{
    const std::lock_guard held(clock_.lock());
    active_ = theme_.active();
    sprites_.setColour(active_);
    wake();
}

void LabelView::followGlyph(int milliseconds, Curve curve)
{
    const std::lock_guard held(clock_.lock());
    const Glyph wanted = glyphFor();
    if (wanted == glyph_)
        return;
    fadingGlyph_ = glyph_;
    glyph_ = wanted;
    glyphMix_.value = 0;
    glyphMix_.running = false;
    animate(glyphMix_, 1, milliseconds, curve);
}

void LabelView::followLine()
{
    const std::lock_guard held(clock_.lock());
    if (!compact_) {
        const std::optional<QString>& name = model_.mouseOnName();
        const bool shown = showsPointer_ && !model_.isHere() && name;
        if (shown) {
            QString text = tr("Mouse on %1").arg(*name);
            if (text != lineText_) {
                lineText_ = std::move(text);
                lineWidth_ = lineMetrics_.horizontalAdvance(lineText_);
                shapedLine_ = shape(lineText_, lineFont_);
                makeTextLayers();
            }
        }
        // A hidden line keeps its text while it fades out.
        if (shown != lineShown_) {
            lineShown_ = shown;
            animate(line_, shown ? 1 : 0, lineMs, Curve::easeInOut);
        }
        wake();
    }

    const double contentWidth = compact_
        ? indicatorWidth(barWidth_)
        : indicatorWidth(barWidth_) + contentSpacing + std::max(textWidth_, lineShown_ ? lineWidth_ : 0.0);
    const QSize size(int(std::ceil(contentWidth + 2 * paddingFor(compact_))), pillHeight);
    if (size == fittingSize_)
        return;
    fittingSize_ = size;
    setFixedSize(size);
    syncWithWidget();
    Q_EMIT fittingSizeChanged(size);
}

LabelView::BackgroundKey LabelView::backgroundKey() const
{
    BackgroundKey key;
    key.here = fadeStep(here_.value, backgroundSteps);
    key.active = active_;
    key.line = 0;
    key.size = size_;
    key.pixelRatio = ratio_;
    if (!compact_) {
        key.line = fadeStep(line_.value, backgroundSteps);
        std::tie(key.textRows, key.lineRows) = textRows(line_.value);
        if (key.line > 0)
            key.lineText = lineText_;
    }
    return key;
}

LabelView::IndicatorKey LabelView::indicatorKey() const
{
    IndicatorKey key;
    key.glyph = glyph_;
    key.mix = fadeStep(glyphMix_.value, glyphSteps);
    key.fading = key.mix < glyphSteps ? fadingGlyph_ : glyph_;
    if (key.glyph == Glyph::arrow || key.fading == Glyph::arrow)
        key.arrow = BadgeSprites::arrowStep(angle_.value);
    key.pixelRatio = ratio_;
    if (showsPointer_) {
        key.active = active_;
        key.fill = sprites_.fillStep(fill_.value);
    }
    return key;
}

void LabelView::paintEvent(QPaintEvent* event)
{
    const std::lock_guard held(clock_.lock());
    // The toolkit paints afresh whenever the view moves to a screen of
    // another scale.
    syncWithWidget();
    const QRect part = event->rect() & rect();
    QImage& frame = frameFor(part.size());
    compose(frame, part);
    QPainter p(this);
    // The frame replaces what was there: the view is translucent.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(part.topLeft(), frame);
}

QPoint LabelView::devicePoint(QPointF point) const
{
    return {int(std::lround(point.x() * ratio_)), int(std::lround(point.y() * ratio_))};
}

void LabelView::compose(QImage& frame, const QRect& part)
{
    const BackgroundKey backgroundNow = backgroundKey();
    const IndicatorKey indicator = indicatorKey();

    const QPoint origin = devicePoint(part.topLeft());
    Blend::copy(frame, QPoint(0, 0), background(), QRect(origin, frame.size()));

    if (part.intersects(glyphPart_)) {
        const QPoint at = devicePoint(glyphFrame_.topLeft()) - origin;
        const double mixed = double(indicator.mix) / glyphSteps;
        if (indicator.mix < glyphSteps)
            Blend::over(frame, at, glyphImage(indicator.fading, indicator.arrow), 1 - mixed);
        Blend::over(frame, at, glyphImage(indicator.glyph, indicator.arrow), mixed);
    }
    if (showsPointer_ && part.intersects(barPart_)) {
        const QPoint at = devicePoint(barTopLeft_) - origin;
        const QImage& filled = sprites_.fill(indicator.fill);
        if (!filled.isNull())
            Blend::over(frame, at, filled);
        Blend::over(frame, at, sprites_.rim());
    }

    // A part drawn whole is on screen as the keys say.
    if (part.contains(QRect(QPoint(0, 0), size_)))
        shownBackground_ = backgroundNow;
    if (part.contains(glyphPart_)) {
        shownIndicator_.glyph = indicator.glyph;
        shownIndicator_.fading = indicator.fading;
        shownIndicator_.mix = indicator.mix;
        shownIndicator_.arrow = indicator.arrow;
        shownIndicator_.pixelRatio = indicator.pixelRatio;
    }
    if (part.contains(barPart_)) {
        shownIndicator_.fill = indicator.fill;
        shownIndicator_.active = indicator.active;
        shownIndicator_.pixelRatio = indicator.pixelRatio;
    }
}

const QImage& LabelView::background()
{
    const BackgroundKey key = backgroundKey();
    if (key == backgroundKey_)
        return background_;
    backgroundKey_ = key;
    const auto kept = std::find_if(backgrounds_.begin(), backgrounds_.end(),
                                   [&key](const auto& entry) { return entry.first == key; });
    if (kept != backgrounds_.end()) {
        background_ = kept->second;
        // The most recently used last.
        std::rotate(kept, kept + 1, backgrounds_.end());
        return background_;
    }
    if (background_.size() != key.size * key.pixelRatio || background_.devicePixelRatio() != key.pixelRatio) {
        backgrounds_.clear();
        backgroundBytes_ = 0;
        makeMasks();
    }
    background_ = transparentImage(key.size, key.pixelRatio);
    paintBackground(key);
    // Kept without the paint engine a painted image holds while it lives.
    background_ = background_.copy();
    const auto bytes = std::size_t(background_.sizeInBytes());
    while (!backgrounds_.empty()
           && (backgrounds_.size() >= keptBackgrounds || backgroundBytes_ + bytes > pictureBudget_)) {
        backgroundBytes_ -= std::size_t(backgrounds_.front().second.sizeInBytes());
        backgrounds_.erase(backgrounds_.begin());
    }
    backgrounds_.emplace_back(key, background_);
    backgroundBytes_ += bytes;
    return background_;
}

QRegion LabelView::pillShape(QSize size)
{
    QPainterPath pill;
    pill.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), pillRadius, pillRadius);
    return QRegion(pill.toFillPolygon().toPolygon());
}

void LabelView::makeMasks()
{
    const QRectF pill(QPointF(0, 0), QSizeF(size_));
    QPainterPath fill;
    fill.addRoundedRect(pill, pillRadius, pillRadius);
    // The 1-wide border wholly inside the pill's edge.
    QPainterPath border = fill;
    border.setFillRule(Qt::OddEvenFill);
    border.addRoundedRect(pill.adjusted(1, 1, -1, -1), pillRadius - 1, pillRadius - 1);
    const auto coverage = [this](const QPainterPath& path) {
        QImage image = transparentImage(size_, ratio_);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(path, Qt::white);
        p.end();
        return image.convertToFormat(QImage::Format_Alpha8);
    };
    pillMask_ = coverage(fill);
    ringMask_ = coverage(border);
    pillInside_ = plainInside(pillMask_, ringMask_);
}

void LabelView::paintBackground(const BackgroundKey& key)
{
    const double here = double(key.here) / backgroundSteps;
    const QColor& active = key.active;
    paintPill(background_, pillMask_, ringMask_, pillInside_,
              premultiplied(mix(QColor::fromRgbF(0, 0, 0, 0.6f), withAlpha(active, 0.85), here)),
              premultiplied(QColor::fromRgbF(1, 1, 1, float(mix(0.18, 0.65, here)))));

    if (showsPointer_)
        Blend::over(background_, devicePoint(barTopLeft_), sprites_.track());

    if (!compact_)
        paintText(key);
}

LabelView::TextLayer LabelView::textLayer(const ShapedText& text, const QRectF& column) const
{
    // Glyphs land on whole rows of pixels, so a line drawn once with its
    // baseline on a whole row and then moved by whole rows is what drawing
    // it afresh at each place would give.
    QImage layer = transparentImage(size_, ratio_);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipRect(column);
        p.setPen(Qt::white);
        for (const QGlyphRun& run : text.runs)
            p.drawGlyphRun(QPointF(column.left(), layerBaseline - text.ascent), run);
    }
    // Only its ink is kept, to be blended at every frame of a fade.
    QRect ink;
    for (int y = 0; y < layer.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        for (int x = 0; x < layer.width(); ++x) {
            if (qAlpha(row[x]))
                ink |= QRect(x, y, 1, 1);
        }
    }
    return {layer.copy(ink), ink.topLeft()};
}

std::pair<int, int> LabelView::textRows(double line) const
{
    // The column stays centred while the second line grows in or out.
    const double height = textHeight_ + line * (lineSpacing + lineHeight_);
    const double top = (pillHeight - height) / 2;
    const auto rows = [this](double baseline) {
        return int(std::lround(baseline * ratio_) - std::lround(layerBaseline * ratio_));
    };
    return {rows(top + textAscent_), rows(top + textHeight_ + lineSpacing + lineAscent_)};
}

void LabelView::makeTextLayers()
{
    if (compact_ || size_.isEmpty())
        return;
    const double left = paddingFor(compact_) + indicatorWidth(barWidth_) + contentSpacing;
    const QRectF column(left, 0, size_.width() - paddingFor(compact_) - left, pillHeight);
    textLayer_ = textLayer(shapedText_, column);
    lineLayer_ = lineText_.isEmpty() ? TextLayer() : textLayer(shapedLine_, column);
    // Pictures drawn with the layers before are of no more use.
    backgrounds_.clear();
    backgroundBytes_ = 0;
    backgroundKey_ = {};
}

void LabelView::paintText(const BackgroundKey& key)
{
    Blend::over(background_, textLayer_.at + QPoint(0, key.textRows), textLayer_.image);
    if (key.line > 0 && !lineLayer_.image.isNull()) {
        Blend::over(background_, lineLayer_.at + QPoint(0, key.lineRows), lineLayer_.image,
                    0.75 * key.line / backgroundSteps);
    }
}

const QImage& LabelView::glyphImage(Glyph glyph, int arrowStep)
{
    if (glyph == Glyph::arrow)
        return sprites_.arrow(arrowStep);
    return glyph == Glyph::cursor ? sprites_.cursor() : sprites_.monitor();
}

} // namespace vantora
