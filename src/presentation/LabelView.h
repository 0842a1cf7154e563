#pragma once

#include <QFont>
#include <QFontMetricsF>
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
// The view keeps its own fitting size: it fixes itself to it and announces
// every change, so the window hosting it can follow. Animations run only
// while the view is visible; a hidden view settles at once.
//
// The model and the theme must outlive the view.
class LabelView : public QWidget
{
    Q_OBJECT

public:
    LabelView(LabelModel& model, bool compact, QWidget* parent = nullptr);
    LabelView(LabelModel& model, Theme& theme, bool compact, QWidget* parent = nullptr);

    const LabelModel& model() const { return model_; }
    bool compact() const { return compact_; }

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

    QVariantAnimation* makeAnimation(const char* name, int milliseconds, const QEasingCurve& curve, double& value);
    void animate(QVariantAnimation* animation, double& value, double to);
    void settle();

    void followHere();
    void followAngle();
    void followFill();
    // Follows the glyph the model asks for, cross-fading with the curve and
    // duration of the change that caused it.
    void followGlyph(const QVariantAnimation& cause);
    // Follows the second text line and the fitting size.
    void followLine();
    Glyph glyphFor() const;

    void paintGlyph(QPainter& painter, Glyph glyph, const QRectF& frame, double opacity) const;
    void paintText(QPainter& painter, const QRectF& column) const;

    LabelModel& model_;
    Theme& theme_;
    const bool compact_;

    QFont textFont_;
    QFont lineFont_;
    QFontMetricsF textMetrics_;
    QFontMetricsF lineMetrics_;
    double textWidth_ = 0;
    QString lineText_;
    double lineWidth_ = 0;
    bool lineShown_ = false;
    QSize fittingSize_;

    // What is on screen, moving towards the model while an animation runs.
    double here_ = 0;
    double angle_ = 0;
    bool angleShown_ = false;
    double fill_ = 0;
    double line_ = 0;
    Glyph glyph_ = Glyph::monitor;
    Glyph fadingGlyph_ = Glyph::monitor;
    double glyphMix_ = 1;

    QVariantAnimation* hereAnimation_;
    QVariantAnimation* lineAnimation_;
    QVariantAnimation* fillAnimation_;
    QVariantAnimation* angleAnimation_;
    QVariantAnimation* glyphAnimation_;
};

} // namespace vantora
