#pragma once

#include "presentation/BadgeSprites.h"
#include "presentation/FrameClock.h"
#include "presentation/Tween.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>

#include <utility>
#include <vector>

namespace vantora {

class FloatingSurface;
class LabelModel;
class Theme;

// One badge: a capsule holding a glyph over a distance bar and, unless
// compact, the display's label with a line naming the display that holds
// the pointer. Drawn from the model and the theme; it draws only when one of
// them announces a change, and while a change animates.
//
// Changes animate on the frame clock shared by all badges. A frame draws
// only the parts whose picture changed by a visible amount (an arrow turned
// by a step, a bar grown by a quarter pixel); the steps left out add up
// until they can be seen. Where the surface can take a picture directly, a
// frame goes to it without the toolkit's repaint; the toolkit catches up
// once the change has ended.
//
// The view keeps its own fitting size: it fixes itself to it and announces
// every change, so the window hosting it can follow. Animations run only
// while the view is visible; a hidden view settles at once.
//
// Where the desktop does not tell where the pointer is, the badge says only
// which display it is: the monitor glyph on the plain pill, no bar, and none
// of the model's pointer values.
//
// The model, the theme and the clock must outlive the view.
class LabelView : public QWidget, private FrameClock::Client
{
    Q_OBJECT

public:
    enum class Pointer { shown, unknown };

    LabelView(LabelModel& model, Theme& theme, FrameClock& clock, bool compact, Pointer pointer = Pointer::shown,
              QWidget* parent = nullptr);
    ~LabelView() override;

    const LabelModel& model() const { return model_; }
    bool compact() const { return compact_; }
    bool showsPointer() const { return showsPointer_; }

    QSize fittingSize() const { return fittingSize_; }
    // The pill's outline at a size, for windows cut to it.
    static QRegion pillShape(QSize size);
    QSize sizeHint() const override { return fittingSize_; }
    QSize minimumSizeHint() const override { return fittingSize_; }

    // Where frames go past the toolkit; none by default. It must outlive the
    // view or be unset first.
    void setSurface(FloatingSurface* surface);

    // How many bytes the kept pictures of the pill may take: the badges of a
    // desk share one budget, so twelve monitors cost no more than three.
    void setPictureBudget(std::size_t bytes) { pictureBudget_ = bytes; }

    // Whether a change is still animating.
    bool isAnimating() const;

Q_SIGNALS:
    void fittingSizeChanged(QSize size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Glyph { cursor, arrow, monitor };

    // A line of text shaped once and drawn from its glyphs.
    struct ShapedText
    {
        QList<QGlyphRun> runs;
        // The runs' baseline below their origin: a fallback font may reach
        // higher than the line's own.
        double ascent = 0;
    };
    static ShapedText shape(const QString& text, const QFont& font);

    // A value on screen and the change it is making, if any.
    struct Animated
    {
        double value = 0;
        Tween change;
        bool running = false;

        // Where the value comes to rest: the end of a running change.
        double settled() const { return running ? change.to : value; }
    };

    // What the pill, the bar's track and the text are drawn from; the
    // animated values in steps finer than can be seen.
    struct BackgroundKey
    {
        int here = -1;
        QColor active;
        // The second line's opacity, and where both lines lie: rows of
        // device pixels the layers move by.
        int line = -1;
        QString lineText;
        int textRows = 0;
        int lineRows = 0;
        QSize size;
        double pixelRatio = 0;

        bool operator==(const BackgroundKey&) const = default;
    };
    // What the glyph and the bar are drawn from.
    struct IndicatorKey
    {
        Glyph glyph = Glyph::monitor;
        Glyph fading = Glyph::monitor;
        int mix = -1;
        int arrow = -1;
        int fill = -1;
        QColor active;
        double pixelRatio = 0;

        bool operator==(const IndicatorKey&) const = default;
        bool sameGlyph(const IndicatorKey& other) const;
        bool sameBar(const IndicatorKey& other) const;
    };

    bool advance(double now) override;
    void presentFrame() override;
    void framesDone() override;
    bool animating() const;
    // Has the toolkit repaint a part, from whichever thread draws frames.
    void onMainThread(const QRect& part);
    QImage& frameFor(QSize size);

    void animate(Animated& value, double to, int milliseconds, Curve curve);
    // Whether a move by this many logical pixels shows on screen.
    bool visible(double distance) const;
    void settle();
    // Asks the clock for a frame, which draws whatever changed.
    void wake();

    void followHere();
    void followAngle();
    void followFill();
    void followTheme();
    // Follows the glyph the model asks for, cross-fading with the curve and
    // duration of the change that caused it.
    void followGlyph(int milliseconds, Curve curve);
    // Follows the second text line and the fitting size.
    void followLine();
    Glyph glyphFor() const;

    BackgroundKey backgroundKey() const;
    IndicatorKey indicatorKey() const;
    // Draws the picture as the keys say, within a part of the view, into a
    // frame of the part's size.
    void compose(QImage& frame, const QRect& part);
    QPoint devicePoint(QPointF point) const;
    const QImage& background();
    void paintBackground(const BackgroundKey& key);
    void makeMasks();
    // A line of text's ink, and where it lies, in device pixels, with the
    // baseline at layerBaseline.
    struct TextLayer
    {
        QImage image;
        QPoint at;
    };
    void paintText(const BackgroundKey& key);
    // Draws the text layers for the view's size and scale; on the main
    // thread, which owns the fonts.
    void makeTextLayers();
    // Takes the widget's size and scale for the frames; on the main thread.
    void syncWithWidget();
    // The rows by which the text layers move with the second line this far
    // shown.
    std::pair<int, int> textRows(double line) const;
    TextLayer textLayer(const ShapedText& text, const QRectF& column) const;
    const QImage& glyphImage(Glyph glyph, int arrowStep);

    LabelModel& model_;
    Theme& theme_;
    FrameClock& clock_;
    const bool compact_;
    const bool showsPointer_;
    FloatingSurface* surface_ = nullptr;

    // Where the indicator's parts lie; they never move.
    const double barWidth_;
    const QRectF glyphFrame_;
    const QPointF barTopLeft_;
    const QRect glyphPart_;
    const QRect barPart_;
    const double arrowReach_;

    QFont textFont_;
    QFont lineFont_;
    QFontMetricsF textMetrics_;
    QFontMetricsF lineMetrics_;
    double textWidth_ = 0;
    // Asked for at every frame of a fade, and not cheap to ask the font.
    double textHeight_ = 0;
    double textAscent_ = 0;
    double lineHeight_ = 0;
    double lineAscent_ = 0;
    ShapedText shapedText_;
    QString lineText_;
    ShapedText shapedLine_;
    double lineWidth_ = 0;
    bool lineShown_ = false;
    QSize fittingSize_;

    BadgeSprites sprites_;
    // The coverage of the pill and of its border, tinted as the pointer
    // comes and goes.
    QImage pillMask_;
    QImage ringMask_;
    // Per row, the pill's plain inside: [first, last) pixel.
    std::vector<std::pair<int, int>> pillInside_;
    // The label and the second line, drawn once each.
    TextLayer textLayer_;
    TextLayer lineLayer_;
    // Everything but the glyph, the bar's fill and its rim, which change
    // from frame to frame while the pointer moves.
    QImage background_;
    BackgroundKey backgroundKey_;
    // Recent pictures of the pill, the least recently used first.
    std::vector<std::pair<BackgroundKey, QImage>> backgrounds_;
    std::size_t backgroundBytes_ = 0;
    std::size_t pictureBudget_ = SIZE_MAX;
    // The picture of the indicator on screen, and of the whole view.
    IndicatorKey shownIndicator_;
    BackgroundKey shownBackground_;
    // What the next frame draws.
    QRect pending_;
    // Drawn past the toolkit, which has yet to draw it itself.
    QRect stale_;
    // Where frames are composed, kept from one to the next.
    std::vector<QImage> frames_;
    // What frames are drawn from, kept by the main thread for the clock's
    // ticks, which may run on a thread of their own: whether the view is
    // shown, its size, its device pixels a point, the theme's colour. They
    // and everything a tick reads change only under the clock's lock.
    bool visible_ = false;
    QSize size_;
    double ratio_ = 1;
    QColor active_;
    // Whether this tick's frame went past the toolkit.
    bool presented_ = false;

    // What is on screen, moving towards the model while a change runs.
    Animated here_;
    Animated angle_;
    bool angleShown_ = false;
    Animated fill_;
    Animated line_;
    Glyph glyph_ = Glyph::monitor;
    Glyph fadingGlyph_ = Glyph::monitor;
    Animated glyphMix_;
};

} // namespace vantora
