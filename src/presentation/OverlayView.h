#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

namespace vantora {

class FloatingSurface;

// The content of one identify overlay: the dimmed display and, in its middle,
// a rounded card in the display's accent colour with its name and details.
class OverlayView : public QWidget
{
    Q_OBJECT

public:
    OverlayView(QString title, QString subtitle, QColor accent, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    const QString& subtitle() const { return subtitle_; }
    const QColor& accent() const { return accent_; }

    // Where the view is shown, whose scale the card is drawn at; it must
    // outlive the view or be unset first.
    void setSurface(const FloatingSurface* surface) { surface_ = surface; }

    // Where the card stands within a view of the given size.
    QRectF cardRect(const QSizeF& viewSize) const;

Q_SIGNALS:
    // Once, when the first frame has been painted and sent to the display:
    // from then on what the view shows is on screen.
    void firstFrameShown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The card with its shadow, drawn once: the view is painted whole when it
    // appears, and the event loop must not stand still meanwhile.
    const QImage& cardImage(const QRectF& card);
    void paintCard(QPainter& painter, const QRectF& card) const;

    const FloatingSurface* surface_ = nullptr;
    QString title_;
    QString subtitle_;
    QColor accent_;
    QImage cardImage_;
    QRectF cardImageFor_;
    bool frameShown_ = false;
};

} // namespace vantora
