#include "presentation/LabelWindow.h"

#include "display/LabelModel.h"
#include "display/PositionStore.h"
#include "platform/FloatingSurface.h"
#include "presentation/LabelView.h"

#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

namespace vantora {

namespace {

constexpr double cornerInset = 16;

} // namespace

LabelWindow::LabelWindow(DisplayInfo info, bool compact, Defaults& defaults, Theme& theme, FrameClock& clock,
                         LabelView::Pointer pointer)
    : info_(std::move(info))
    , defaults_(defaults)
    , model_(std::make_unique<LabelModel>(info_.badgeText()))
    , view_(new LabelView(*model_, theme, clock, compact, pointer, this))
{
    setWindowTitle(QStringLiteral("Vantora Badge"));
    surface_ = info_.screen()->floatingSurface(*this, /*clickThrough=*/true);
    // The user watches the pointer, not the badges of the other monitors:
    // theirs may follow it at a low frame rate.
    surface_->setLowFrameRate(!model_->isHere());
    connect(model_.get(), &LabelModel::isHereChanged, this,
            [this] { surface_->setLowFrameRate(!model_->isHere()); });
    view_->setSurface(surface_.get());

    const QSize fitting = view_->fittingSize();
    const Size size{double(fitting.width()), double(fitting.height())};
    setFixedSize(fitting);
    frame_ = {0, 0, size.width, size.height};

    Point proposed;
    if (const auto offset = PositionStore::savedOffset(defaults_, info_.stableKey(), info_.legacyKey())) {
        proposed = info_.screen()->frame().origin() + *offset;
    } else {
        const Rect visible = info_.screen()->visibleFrame();
        proposed = {visible.minX() + cornerInset, visible.maxY() - size.height - cornerInset};
    }
    setFrameOrigin(clamp(proposed, size));
    badgeCenter_ = frame_.center();

    connect(view_, &LabelView::fittingSizeChanged, this, &LabelWindow::followViewSize);
}

LabelWindow::~LabelWindow()
{
    // The view observes the model and draws on the surface; it goes first.
    delete view_;
}

Point LabelWindow::clamp(Point p, Size size) const
{
    const Rect visible = info_.screen()->visibleFrame();
    const Point lower{visible.minX() - size.width * 0.5, visible.minY() - size.height * 0.5};
    const Point upper{visible.maxX() - size.width * 0.5, visible.maxY() - size.height * 0.5};
    // Raised first, then lowered: for a window wider than the visible frame
    // the upper bound wins.
    return {std::min(std::max(p.x, lower.x), upper.x), std::min(std::max(p.y, lower.y), upper.y)};
}

void LabelWindow::setIgnoresMouseEvents(bool ignore)
{
    if (ignore == ignoresMouseEvents_)
        return;
    ignoresMouseEvents_ = ignore;
    surface_->setClickThrough(ignore);
}

bool LabelWindow::presentsFromAnyThread() const
{
    return surface_->presentsFromAnyThread();
}

void LabelWindow::orderFront()
{
    surface_->show();
}

void LabelWindow::setPictureBudget(std::size_t bytes)
{
    view_->setPictureBudget(bytes);
}

void LabelWindow::setShaped(bool shaped)
{
    shaped_ = shaped;
    if (shaped)
        setMask(LabelView::pillShape(size()));
    else
        clearMask();
}

void LabelWindow::setFrameOrigin(Point origin)
{
    frame_.x = origin.x;
    frame_.y = origin.y;
    surface_->setFrame(frame_);
}

void LabelWindow::followViewSize(QSize size)
{
    // The badge grows and shrinks away from the nearer side of its display,
    // so a badge near the right edge stays on screen. The height never
    // changes, but the top edge is kept where it is regardless.
    const Rect visible = info_.screen()->visibleFrame();
    const bool anchorRight = frame_.center().x > visible.center().x;
    const double top = frame_.maxY();
    const double x = anchorRight ? frame_.maxX() - size.width() : frame_.minX();
    frame_.width = size.width();
    frame_.height = size.height();
    setFixedSize(size);
    if (shaped_)
        setMask(LabelView::pillShape(size));
    setFrameOrigin({x, top - size.height()});
}

Point LabelWindow::pointerPosition(const QMouseEvent& event) const
{
    // Where the event happened, not where the pointer is by the time the
    // event is handled: otherwise the badge trails the pointer by whatever
    // it moved in between.
    return info_.screen()->fromToolkit(event.globalPosition());
}

void LabelWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // With both keys held the menu wins.
        if (event->modifiers() & Qt::ControlModifier && contextMenu_) {
            contextMenu_->popup(event->globalPosition().toPoint());
            event->accept();
            return;
        }
        if (event->modifiers() & Qt::AltModifier || dragsWithoutKey_) {
            dragGrab_ = pointerPosition(*event) - frame_.origin();
            grabMouse();
            event->accept();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void LabelWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragGrab_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // No clamping while dragging: the badge may cross onto other displays.
    setFrameOrigin(pointerPosition(*event) - *dragGrab_);
    event->accept();
}

void LabelWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragGrab_ || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    finishDrag();
}

void LabelWindow::finishDrag()
{
    releaseMouse();
    dragGrab_.reset();

    setFrameOrigin(clamp(frame_.origin(), frame_.size()));
    badgeCenter_ = frame_.center();
    PositionStore::save(defaults_, frame_.origin() - info_.screen()->frame().origin(), info_.stableKey());
    Q_EMIT dragFinished();
}

} // namespace vantora
