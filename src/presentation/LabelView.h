#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class QEasingCurve;
class QVariantAnimation;

namespace vantora {

class LabelModel;
class Theme;

// One badge: a capsule holding a glyph over a distance bar and, unless
// compact, the display's label with a line naming the display that holds
// the pointer. Drawn from the model and the theme; it repaints only when
// one of them announces a change, and while a change animates.
//
// A change too small to see on screen (a bar that would move by less than a
// quarter of a pixel, an arrow whose farthest point would) is not drawn; the
// steps left out add up until they can be seen.
//
// The view keeps its own fitting size: it fixes itself to it and announces
// every change, so the window hosting it can follow. Animations run only
// while the view is visible; a hidden view settles at once.
//
// Where the desktop does not tell where the pointer is, the badge says only
// which display it is: the monitor glyph on the plain pill, no bar, and none
// of the model's pointer values.
//
// The model and the theme must outlive the view.
class LabelView : public QWidget
{
    Q_OBJECT

public:
    enum class Pointer { shown, unknown };

    LabelView(LabelModel& model, Theme& theme, bool compact, Pointer pointer, QWidget* parent = nullptr);
    LabelView(LabelModel& model, Theme& theme, bool compact, QWidget* parent = nullptr)
        : LabelView(model, theme, compact, Pointer::shown, parent)
    {
    }

    const LabelModel& model() const { return model_; }
    bool compact() const { return compact_; }
    bool showsPointer() const { return showsPointer_; }

    QSize fittingSize() const { return fittingSize_; }
    QSize sizeHint() const override { return fittingSize_; }
    QSize minimumSizeHint() const override { return fittingSize_; }

Q_SIGNALS:
    void fittingSizeChanged(QSize size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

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

    // What the pill, the bar's track and the text were last drawn from.
    struct BackgroundKey
    {
        double here = -1;
        QColor active;
        double line = -1;
        QString lineText;
        QSize size;
        double pixelRatio = 0;

        bool operator==(const BackgroundKey&) const = default;
    };

    // An animation of value; onFrame follows every value it takes.
    QVariantAnimation* makeAnimation(const char* name, int milliseconds, const QEasingCurve& curve, double& value,
                                     void (LabelView::*onFrame)());
    void animate(QVariantAnimation* animation, double& value, double to);
    // Where the picture of value comes to rest: the end of a running change.
    static double settled(const QVariantAnimation& animation, double value);
    // Whether a move by this many logical pixels shows on screen.
    bool visible(double distance) const;
    void settle();

    // Frames of the animations: each repaints what its value changes.
    void repaintAll();
    void repaintGlyph();
    void fillFrame();
    void angleFrame();
    // Repaints part of the indicator; parts asked for before the next paint
    // are drawn as one rectangle.
    void repaintPart(const QRect& part);

    void followHere();
    void followAngle();
    void followFill();
    // Follows the glyph the model asks for, cross-fading with the curve and
    // duration of the change that caused it.
    void followGlyph(const QVariantAnimation& cause);
    // Follows the second text line and the fitting size.
    void followLine();
    Glyph glyphFor() const;

    const QImage& background();
    void paintBackground(QPainter& painter) const;
    void paintText(QPainter& painter, const QRectF& column) const;
    void paintGlyph(QPainter& painter, Glyph glyph, double opacity);
    const QImage& glyphImage(Glyph glyph);
    const QImage& rimImage();

    LabelModel& model_;
    Theme& theme_;
    const bool compact_;
    const bool showsPointer_;

    // Where the indicator's parts lie; they never move.
    const double barWidth_;
    const QRectF glyphFrame_;
    const QPointF barTopLeft_;
    const QRect glyphPart_;
    const QRect barPart_;
    const QPainterPath arrowOutline_;
    const double arrowReach_;

    QFont textFont_;
    QFont lineFont_;
    QFontMetricsF textMetrics_;
    QFontMetricsF lineMetrics_;
    double textWidth_ = 0;
    ShapedText shapedText_;
    QString lineText_;
    ShapedText shapedLine_;
    double lineWidth_ = 0;
    bool lineShown_ = false;
    QSize fittingSize_;

    // Everything but the glyph, the bar's fill and its rim, which change
    // from frame to frame while the pointer moves.
    QImage background_;
    BackgroundKey backgroundKey_;
    // The glyphs that never turn and the bar's rim, drawn once.
    QImage cursorImage_;
    QImage monitorImage_;
    QImage rimImage_;
    // The part of the indicator waiting to be repainted.
    QRect pendingPart_;

    // What is on screen, moving towards the model while an animation runs.
    double here_ = 0;
    double angle_ = 0;
    bool angleShown_ = false;
    double fill_ = 0;
    double line_ = 0;
    Glyph glyph_ = Glyph::monitor;
    Glyph fadingGlyph_ = Glyph::monitor;
    double glyphMix_ = 1;
    // The fill and the angle as last painted.
    double paintedFill_ = 0;
    double paintedAngle_ = 0;

    QVariantAnimation* hereAnimation_;
    QVariantAnimation* lineAnimation_;
    QVariantAnimation* fillAnimation_;
    QVariantAnimation* angleAnimation_;
    QVariantAnimation* glyphAnimation_;
};

} // namespace vantora
