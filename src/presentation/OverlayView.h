#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <optional>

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

    // Where the card stands within a view of the given size: centred, and
    // shrunk to stand whole inside a view too small for it.
    QRectF cardRect(const QSizeF& viewSize) const;

    // The view as the card alone, sized as on a monitor of the given size:
    // for desktops where nothing blends, so that no scrim or shadow would
    // show as black. The view is then to be sized and cut to cardShape().
    void showCardAlone(const QSizeF& monitorSize);
    QRegion cardShape() const;

Q_SIGNALS:
    // Once, when the first frame has been painted and sent to the display:
    // from then on what the view shows is on screen.
    void firstFrameShown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The card's text and measures, at a scale of their full size.
    struct Style
    {
        double scale = 1;
        QFont title;
        QFont subtitle;
    };
    static Style styleAt(double scale);
    Style styleFor(const QSizeF& viewSize) const;
    QSizeF cardSize(const Style& style) const;
    QRectF cardRect(const QSizeF& viewSize, const Style& style) const;
    // The card with its shadow, drawn once: the view is painted whole when it
    // appears, and the event loop must not stand still meanwhile.
    const QImage& cardImage(const QRectF& card, const Style& style);
    void paintCard(QPainter& painter, const QRectF& card, const Style& style, bool shadow) const;
    void announceFirstFrame();

    const FloatingSurface* surface_ = nullptr;
    QString title_;
    QString subtitle_;
    QColor accent_;
    QImage cardImage_;
    QRectF cardImageFor_;
    // Set when the view is the card alone, sized for a monitor of this size.
    std::optional<QSizeF> aloneOn_;
    bool frameShown_ = false;
};

} // namespace vantora
