#include "platform/wayland/LayerSurface.h"

#include "platform/Screen.h"
#include "platform/wayland/ShmBuffer.h"
#include "platform/wayland/WaylandOutput.h"

#include "WaylandProtocols.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <linux/input-event-codes.h>

#include <cmath>

namespace vantora {

namespace {

// Two buffers let one be painted while the compositor reads the other; a
// third covers a compositor that holds on to both for a frame.
constexpr std::size_t maxBuffers = 3;

// Every commit has the compositor draw a frame of the whole output (KWin
// on the CPU: about as much as a frame of the pointer moving). Content at a
// low frame rate spends a few of those a second.
constexpr int lowFrameInterval = 160;

Qt::MouseButton qtButton(std::uint32_t button)
{
    switch (button) {
    case BTN_LEFT:
        return Qt::LeftButton;
    case BTN_RIGHT:
        return Qt::RightButton;
    case BTN_MIDDLE:
        return Qt::MiddleButton;
    default:
        return Qt::NoButton;
    }
}

Qt::Key qtKey(std::uint32_t key)
{
    switch (key) {
    case KEY_ESC:
        return Qt::Key_Escape;
    case KEY_ENTER:
        return Qt::Key_Return;
    case KEY_KPENTER:
        return Qt::Key_Enter;
    case KEY_SPACE:
        return Qt::Key_Space;
    default:
        return Qt::Key_unknown;
    }
}

} // namespace

struct LayerCallbacks
{
    static LayerSurface& self(void* data) { return *static_cast<LayerSurface*>(data); }

    static void configure(void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t width,
                          std::uint32_t height)
    {
        self(data).configured(serial, width, height);
    }
    // The output went away: the surface is gone from the screen for good.
    static void closed(void* data, zwlr_layer_surface_v1*) { self(data).destroySurface(); }
    static void frameDone(void* data, wl_callback*, std::uint32_t) { self(data).frameDone(); }
    static void synced(void* data, wl_callback* callback, std::uint32_t) { self(data).originApplied(callback); }
    static void preferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale120)
    {
        self(data).preferredScale(scale120);
    }
};

namespace {

const zwlr_layer_surface_v1_listener layerListener = {
    .configure = LayerCallbacks::configure,
    .closed = LayerCallbacks::closed,
};

const wl_callback_listener frameListener = {
    .done = LayerCallbacks::frameDone,
};

const wl_callback_listener syncListener = {
    .done = LayerCallbacks::synced,
};

const wp_fractional_scale_v1_listener fractionalListener = {
    .preferred_scale = LayerCallbacks::preferredScale,
};

bool isWhole(double scale)
{
    return scale == std::round(scale);
}

} // namespace

LayerSurface::LayerSurface(WaylandConnection& connection, std::shared_ptr<const WaylandOutput> output,
                           const Screen& screen, QWidget& content, bool clickThrough)
    : connection_(connection)
    , output_(std::move(output))
    , screen_(screen)
    , content_(content)
    , clickThrough_(clickThrough)
{
    // The content is laid out, updated and painted as if shown, but the
    // toolkit makes no window of its own for it.
    content_.setAttribute(Qt::WA_DontShowOnScreen);
    content_.setAttribute(Qt::WA_TranslucentBackground);
    content_.setAttribute(Qt::WA_NoSystemBackground);
    watch(content_);
    pace_.setSingleShot(true);
    connect(&pace_, &QTimer::timeout, this, &LayerSurface::schedule);
    scale_ = wantedScale();
    // A whole scale is the output's: it is followed as the output changes.
    connect(output_.get(), &WaylandOutput::changed, this, &LayerSurface::followScale);
}

LayerSurface::~LayerSurface()
{
    destroySurface();
}

void LayerSurface::watch(QWidget& widget)
{
    widget.installEventFilter(this);
    for (QWidget* child : widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        watch(*child);
}

bool LayerSurface::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint: {
        if (rendering_)
            return false;
        // What the toolkit would have painted into a window of its own: only
        // noted here, and painted into the picture once for all widgets.
        auto* widget = static_cast<QWidget*>(watched);
        const QPoint offset = widget == &content_ ? QPoint() : widget->mapTo(&content_, QPoint());
        contentDamage_ += static_cast<QPaintEvent*>(event)->region().translated(offset);
        schedule();
        return true;
    }
    case QEvent::ChildAdded:
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            watch(*child);
        return false;
    default:
        return false;
    }
}

void LayerSurface::setFrame(const Rect& frame)
{
    const QRect placed = screen_.toToolkit(frame).toRect();
    if (placed == placed_)
        return;
    const bool resized = placed.size() != placed_.size();
    placed_ = placed;
    if (content_.size() != placed.size())
        content_.resize(placed.size());
    if (resized) {
        picture_ = QImage(pixelSize(), QImage::Format_ARGB32_Premultiplied);
        picture_.setDevicePixelRatio(scale_);
        picture_.fill(Qt::transparent);
        contentDamage_ = QRect(QPoint(), placed.size());
    }
    if (layer_) {
        applyPlacement();
        placementChanged_ = true;
        schedule();
    }
}

void LayerSurface::applyPlacement()
{
    zwlr_layer_surface_v1_set_size(layer_, std::uint32_t(std::max(1, placed_.width())),
                                   std::uint32_t(std::max(1, placed_.height())));
    const QPoint origin = output_->state().position;
    zwlr_layer_surface_v1_set_margin(layer_, placed_.y() - origin.y(), 0, 0, placed_.x() - origin.x());
}

void LayerSurface::setClickThrough(bool through)
{
    if (through == clickThrough_)
        return;
    clickThrough_ = through;
    if (layer_) {
        applyInput();
        placementChanged_ = true;
        schedule();
    }
}

void LayerSurface::setTakesKeys(bool takes)
{
    if (takes == takesKeys_)
        return;
    takesKeys_ = takes;
    if (layer_) {
        applyInput();
        placementChanged_ = true;
        schedule();
    }
}

void LayerSurface::applyInput()
{
    if (clickThrough_) {
        // An empty input region: the pointer's events go to what lies below.
        wl_region* none = wl_compositor_create_region(connection_.compositor());
        wl_surface_set_input_region(surface_, none);
        wl_region_destroy(none);
    } else {
        wl_surface_set_input_region(surface_, nullptr);
    }
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        layer_, takesKeys_ ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                           : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
}

void LayerSurface::setOpacity(double opacity)
{
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == opacity_)
        return;
    opacity_ = opacity;
    surfaceDamage_ = QRect(QPoint(), placed_.size());
    schedule();
}

void LayerSurface::show()
{
    if (shown_)
        return;
    shown_ = true;
    content_.show();
    contentDamage_ = QRect(QPoint(), placed_.size());
    createSurface();
}

void LayerSurface::hide()
{
    if (!shown_)
        return;
    shown_ = false;
    destroySurface();
    content_.hide();
}

void LayerSurface::createSurface()
{
    if (layer_ || !connection_.layerShell())
        return;
    surface_ = wl_compositor_create_surface(connection_.compositor());
    layer_ = zwlr_layer_shell_v1_get_layer_surface(connection_.layerShell(), surface_, output_->proxy(),
                                                   ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "vantora");
    zwlr_layer_surface_v1_add_listener(layer_, &layerListener, this);
    zwlr_layer_surface_v1_set_anchor(layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    // Placed where the program says, whatever panels keep for themselves.
    zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
    // Fractional scales need a viewport to show a buffer of any size.
    if (connection_.viewporter()) {
        viewport_ = wp_viewporter_get_viewport(connection_.viewporter(), surface_);
        if (connection_.fractionalScale()) {
            fractional_ = wp_fractional_scale_manager_v1_get_fractional_scale(connection_.fractionalScale(), surface_);
            wp_fractional_scale_v1_add_listener(fractional_, &fractionalListener, this);
        }
    }
    applyPlacement();
    applyInput();
    connection_.setSeatListener(surface_, this);
    // The first commit carries no picture; the compositor answers with a
    // configure, after which one may be attached.
    wl_surface_commit(surface_);
    configured_ = false;
    eventOrigin_ = committedOrigin_ = placed_.topLeft();
}

void LayerSurface::destroySurface()
{
    if (frameCallback_) {
        wl_callback_destroy(frameCallback_);
        frameCallback_ = nullptr;
    }
    for (const auto& [callback, origin] : pendingOrigins_)
        wl_callback_destroy(callback);
    pendingOrigins_.clear();
    if (fractional_) {
        wp_fractional_scale_v1_destroy(fractional_);
        fractional_ = nullptr;
    }
    if (viewport_) {
        wp_viewport_destroy(viewport_);
        viewport_ = nullptr;
    }
    if (layer_) {
        zwlr_layer_surface_v1_destroy(layer_);
        layer_ = nullptr;
    }
    if (surface_) {
        connection_.setSeatListener(surface_, nullptr);
        wl_surface_destroy(surface_);
        surface_ = nullptr;
    }
    configured_ = false;
    // The compositor reads no buffer of a destroyed surface.
    for (auto& buffer : buffers_)
        buffer->release();
    buttons_ = {};
}

void LayerSurface::configured(std::uint32_t serial, std::uint32_t, std::uint32_t)
{
    zwlr_layer_surface_v1_ack_configure(layer_, serial);
    if (!configured_) {
        configured_ = true;
        surfaceDamage_ = QRect(QPoint(), placed_.size());
        for (auto& buffer : buffers_)
            buffer->stale() = QRect(QPoint(), placed_.size());
    }
    schedule();
}

void LayerSurface::schedule()
{
    // Everything that changes in one turn of the event loop goes out in one
    // frame, and no faster than the compositor shows frames.
    if (scheduled_ || frameCallback_ || !shown_ || !configured_)
        return;
    // A move goes out at once: the user drags it.
    if (lowFrameRate_ && !placementChanged_ && lastCommit_.isValid()) {
        const qint64 wait = lowFrameInterval - lastCommit_.elapsed();
        if (wait > 0) {
            if (!pace_.isActive())
                pace_.start(int(wait));
            return;
        }
    }
    scheduled_ = true;
    QTimer::singleShot(0, this, &LayerSurface::drawFrame);
}

void LayerSurface::frameDone()
{
    wl_callback_destroy(frameCallback_);
    frameCallback_ = nullptr;
    if (!contentDamage_.isEmpty() || !surfaceDamage_.isEmpty() || placementChanged_)
        schedule();
}

void LayerSurface::renderContent()
{
    if (contentDamage_.isEmpty() || picture_.isNull())
        return;
    // At a fractional scale a rectangle of points does not end on whole
    // pixels: the whole picture is drawn, so that every edge is as a full
    // repaint draws it.
    if (!isWhole(scale_))
        contentDamage_ = QRect(QPoint(), placed_.size());
    QPainter painter(&picture_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& rect : contentDamage_)
        painter.fillRect(rect, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    rendering_ = true;
    // The toolkit puts the region's top-left at the offset given.
    content_.render(&painter, contentDamage_.boundingRect().topLeft(), contentDamage_, QWidget::DrawChildren);
    rendering_ = false;
    surfaceDamage_ += contentDamage_;
    contentDamage_ = {};
}

ShmBuffer* LayerSurface::freeBuffer()
{
    // Buffers of an old size go once the compositor is done with them.
    const QSize size = pixelSize();
    std::erase_if(buffers_, [size](const auto& buffer) { return !buffer->busy() && buffer->size() != size; });
    for (auto& buffer : buffers_) {
        if (!buffer->busy() && buffer->size() == size)
            return buffer.get();
    }
    if (buffers_.size() >= maxBuffers)
        return nullptr;
    auto buffer = ShmBuffer::make(connection_.shm(), size);
    if (!buffer)
        return nullptr;
    buffer->stale() = QRect(QPoint(), placed_.size());
    buffers_.push_back(std::move(buffer));
    return buffers_.back().get();
}

void LayerSurface::drawFrame()
{
    scheduled_ = false;
    if (!shown_ || !configured_ || !layer_ || frameCallback_)
        return;
    renderContent();
    if (surfaceDamage_.isEmpty()) {
        if (placementChanged_) {
            placementChanged_ = false;
            requestFrame();
            commit();
        }
        return;
    }
    ShmBuffer* buffer = freeBuffer();
    if (!buffer) {
        // All held by the compositor: try again once it has shown a frame.
        QTimer::singleShot(16, this, &LayerSurface::schedule);
        return;
    }
    for (auto& each : buffers_)
        each->stale() += surfaceDamage_;
    buffer->image().setDevicePixelRatio(scale_);
    {
        QPainter painter(&buffer->image());
        painter.setClipRegion(buffer->stale());
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(buffer->image().rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(opacity_);
        painter.drawImage(0, 0, picture_);
    }
    buffer->stale() = {};

    applyScale();
    wl_surface_attach(surface_, buffer->buffer(), 0, 0);
    const bool bufferDamage = wl_surface_get_version(surface_) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
    for (const QRect& rect : surfaceDamage_) {
        if (bufferDamage) {
            const QRect pixels = toPixels(rect);
            wl_surface_damage_buffer(surface_, pixels.x(), pixels.y(), pixels.width(), pixels.height());
        } else {
            wl_surface_damage(surface_, rect.x(), rect.y(), rect.width(), rect.height());
        }
    }
    requestFrame();
    commit();
    buffer->setBusy();
    surfaceDamage_ = {};
    placementChanged_ = false;
    ++framesSent_;
}

double LayerSurface::wantedScale() const
{
    if (preferred120_ && viewport_)
        return *preferred120_ / 120.0;
    return std::max(1, output_->state().scale);
}

QSize LayerSurface::pixelSize() const
{
    // As the compositor reckons a buffer's size for a scale: rounded, halves
    // away from zero.
    return {std::max(1, int(std::lround(placed_.width() * scale_))),
            std::max(1, int(std::lround(placed_.height() * scale_)))};
}

QRect LayerSurface::toPixels(const QRect& rect) const
{
    const int left = int(std::floor(rect.x() * scale_));
    const int top = int(std::floor(rect.y() * scale_));
    const int right = int(std::ceil((rect.x() + rect.width()) * scale_));
    const int bottom = int(std::ceil((rect.y() + rect.height()) * scale_));
    return QRect(left, top, right - left, bottom - top) & QRect(QPoint(), pixelSize());
}

void LayerSurface::preferredScale(std::uint32_t scale120)
{
    if (scale120 == 0 || preferred120_ == scale120)
        return;
    preferred120_ = scale120;
    followScale();
}

void LayerSurface::followScale()
{
    const double wanted = wantedScale();
    if (wanted == scale_)
        return;
    scale_ = wanted;
    if (!placed_.isEmpty()) {
        picture_ = QImage(pixelSize(), QImage::Format_ARGB32_Premultiplied);
        picture_.setDevicePixelRatio(scale_);
        picture_.fill(Qt::transparent);
        contentDamage_ = QRect(QPoint(), placed_.size());
    }
    schedule();
}

void LayerSurface::applyScale()
{
    // With the buffer it goes with, in the same commit. A whole scale needs
    // no viewport; a fractional one is shown at the surface's size in
    // points.
    if (isWhole(scale_)) {
        wl_surface_set_buffer_scale(surface_, int(scale_));
        if (viewport_)
            wp_viewport_set_destination(viewport_, -1, -1);
    } else if (viewport_) {
        wl_surface_set_buffer_scale(surface_, 1);
        wp_viewport_set_destination(viewport_, std::max(1, placed_.width()), std::max(1, placed_.height()));
    }
}

void LayerSurface::requestFrame()
{
    // No second commit before the compositor has shown this one.
    frameCallback_ = wl_surface_frame(surface_);
    wl_callback_add_listener(frameCallback_, &frameListener, this);
}

void LayerSurface::commit()
{
    // The compositor answers a sync sent just before the commit, then moves
    // the surface and sends what follows from the move (a motion of the
    // pointer now over another part of it): events after the answer speak of
    // the new place.
    if (placed_.topLeft() != committedOrigin_) {
        committedOrigin_ = placed_.topLeft();
        wl_callback* sync = wl_display_sync(connection_.display());
        wl_callback_add_listener(sync, &syncListener, this);
        pendingOrigins_.emplace_back(sync, committedOrigin_);
    }
    wl_surface_commit(surface_);
    lastCommit_.restart();
}

void LayerSurface::originApplied(wl_callback* callback)
{
    const auto applied = std::find_if(pendingOrigins_.begin(), pendingOrigins_.end(),
                                      [callback](const auto& entry) { return entry.first == callback; });
    if (applied == pendingOrigins_.end())
        return;
    eventOrigin_ = applied->second;
    pendingOrigins_.erase(pendingOrigins_.begin(), applied + 1);
    wl_callback_destroy(callback);
}

void LayerSurface::pointerEntered(double x, double y)
{
    pointer_ = {x, y};
    deliverMouse(QEvent::Enter, pointer_, Qt::NoButton);
}

void LayerSurface::pointerLeft()
{
    deliverMouse(QEvent::Leave, pointer_, Qt::NoButton);
}

void LayerSurface::pointerMoved(double x, double y)
{
    pointer_ = {x, y};
    deliverMouse(QEvent::MouseMove, pointer_, Qt::NoButton);
}

void LayerSurface::buttonChanged(std::uint32_t button, bool pressed)
{
    const Qt::MouseButton qt = qtButton(button);
    if (qt == Qt::NoButton)
        return;
    const bool wasHeld = buttons_ != Qt::NoButton;
    buttons_.setFlag(qt, pressed);
    if (!wasHeld && pressed)
        pressOrigin_ = eventOrigin_;
    deliverMouse(pressed ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, pointer_, qt);
    if (buttons_ == Qt::NoButton)
        pressOrigin_.reset();
}

void LayerSurface::deliverMouse(int type, QPointF local, Qt::MouseButton button)
{
    if (type == QEvent::Enter || type == QEvent::Leave) {
        QEvent event{QEvent::Type(type)};
        QCoreApplication::sendEvent(&content_, &event);
        return;
    }
    // The widget under the pointer, or the one that grabbed it; the toolkit
    // passes what it ignores on to its parents.
    QWidget* target = QWidget::mouseGrabber();
    if (!target || target->window() != &content_)
        target = content_.childAt(local.toPoint());
    if (!target)
        target = &content_;
    const QPointF targetLocal = target == &content_ ? local : QPointF(target->mapFrom(&content_, local.toPoint()));
    // The compositor's logical coordinates are the toolkit's global ones.
    // Some compositors (sway) go on giving positions from where the surface
    // was at the press while a button is held, however it moved since.
    const bool fromPress = connection_.holdsPressOrigin() && pressOrigin_;
    const QPointF global = QPointF(fromPress ? *pressOrigin_ : eventOrigin_) + local;
    QMouseEvent event(QEvent::Type(type), targetLocal, targetLocal, global, button, buttons_, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

void LayerSurface::keyChanged(std::uint32_t key, bool pressed)
{
    const Qt::Key qt = qtKey(key);
    if (qt == Qt::Key_unknown)
        return;
    QWidget* target = content_.focusWidget() ? content_.focusWidget() : &content_;
    QKeyEvent event(pressed ? QEvent::KeyPress : QEvent::KeyRelease, qt, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace vantora
