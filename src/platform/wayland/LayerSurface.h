#pragma once

#include "platform/FloatingSurface.h"
#include "platform/wayland/WaylandConnection.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class QWidget;
struct wl_callback;
struct wl_surface;
struct wp_fractional_scale_v1;
struct wp_viewport;
struct zwlr_layer_surface_v1;

namespace vantora {

class Screen;
class ShmBuffer;
class WaylandOutput;

// A floating surface as a layer-shell surface on the overlay layer of one
// output. The content widget is never shown by the toolkit: what it paints
// is captured, rendered into shared memory, and only the changed rectangles
// are sent. Pointer and key events on the surface are handed to the content
// as the toolkit's own events.
//
// The content is drawn at the scale the compositor prefers for the surface
// where it says (fractional scales, shown through a viewport), else at its
// output's whole scale; a change of either has it drawn afresh.
class LayerSurface final : public QObject, public FloatingSurface, private SeatListener
{
    Q_OBJECT

public:
    // The content stays the caller's and must outlive the surface, as must
    // the connection and the screen.
    LayerSurface(WaylandConnection& connection, std::shared_ptr<const WaylandOutput> output, const Screen& screen,
                 QWidget& content, bool clickThrough);
    ~LayerSurface() override;

    void setFrame(const Rect& frame) override;
    void setClickThrough(bool through) override;
    void setTakesKeys(bool takes) override;
    void setOpacity(double opacity) override;
    double opacity() const override { return opacity_; }
    void show() override;
    void hide() override;
    double pixelRatio() const override { return scale_; }
    void setLowFrameRate(bool low) override { lowFrameRate_ = low; }

    // For tests and benchmarks: frames sent to the compositor so far.
    int framesSent() const { return framesSent_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct LayerCallbacks;

    void watch(QWidget& widget);
    void createSurface();
    void destroySurface();
    void configured(std::uint32_t serial, std::uint32_t width, std::uint32_t height);
    void applyInput();
    void applyPlacement();
    void schedule();
    void drawFrame();
    void renderContent();
    ShmBuffer* freeBuffer();
    void frameDone();
    void requestFrame();
    void commit();
    void originApplied(wl_callback* callback);
    void preferredScale(std::uint32_t scale120);
    // Draws at the scale wanted now, if it is another.
    void followScale();
    double wantedScale() const;
    QSize pixelSize() const;
    void applyScale();
    QRect toPixels(const QRect& rect) const;

    // SeatListener
    void pointerEntered(double x, double y) override;
    void pointerLeft() override;
    void pointerMoved(double x, double y) override;
    void buttonChanged(std::uint32_t button, bool pressed) override;
    void keyChanged(std::uint32_t key, bool pressed) override;
    void deliverMouse(int type, QPointF local, Qt::MouseButton button);

    WaylandConnection& connection_;
    std::shared_ptr<const WaylandOutput> output_;
    const Screen& screen_;
    QWidget& content_;
    bool clickThrough_;
    bool takesKeys_ = false;
    double opacity_ = 1;
    // Where the surface lies in the compositor's logical coordinates.
    QRect placed_;

    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layer_ = nullptr;
    wp_viewport* viewport_ = nullptr;
    wp_fractional_scale_v1* fractional_ = nullptr;
    // The compositor's preferred scale in 120ths, once it has said.
    std::optional<std::uint32_t> preferred120_;
    // Device pixels a point of the picture and the buffers.
    double scale_ = 1;
    wl_callback* frameCallback_ = nullptr;
    bool shown_ = false;
    bool configured_ = false;
    bool scheduled_ = false;
    bool placementChanged_ = false;
    bool rendering_ = false;
    // At a low frame rate, content frames wait until the interval since the
    // last commit has passed.
    bool lowFrameRate_ = false;
    QElapsedTimer lastCommit_;
    QTimer pace_;

    // The content at full opacity; what of it the content repainted since;
    // what of the surface must be sent again. All in points.
    QImage picture_;
    QRegion contentDamage_;
    QRegion surfaceDamage_;
    std::vector<std::unique_ptr<ShmBuffer>> buffers_;

    // Where the compositor had the surface when it sent the events now
    // arriving: a move takes effect with a commit, and the events sent before
    // it still speak of the old place. Each committed move waits here until
    // the sync sent with it comes back.
    QPoint eventOrigin_;
    QPoint committedOrigin_;
    std::vector<std::pair<wl_callback*, QPoint>> pendingOrigins_;
    std::optional<QPoint> pressOrigin_;

    QPointF pointer_;
    Qt::MouseButtons buttons_;
    int framesSent_ = 0;
};

} // namespace vantora
