#include "display/MouseTracker.h"

#include "platform/PointerSource.h"

#include <QTimer>

namespace vantora {

MouseTracker::MouseTracker(const PointerSource& source, QObject* parent)
    : QObject(parent)
    , source_(source)
{
}

MouseTracker::~MouseTracker() = default;

void MouseTracker::start()
{
    if (timer_)
        return;
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(interval);
    // The timer belongs to the tracker, so a tick never outlives it.
    connect(timer_.get(), &QTimer::timeout, this, &MouseTracker::tick);
    timer_->start();
}

void MouseTracker::stop()
{
    timer_.reset();
}

bool MouseTracker::isCapture(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::AltModifier | Qt::ControlModifier);
}

bool MouseTracker::captureHeld(const PointerSource& source)
{
    return isCapture(source.sample().modifiers);
}

void MouseTracker::tick()
{
    if (!onUpdate_)
        return;
    const PointerSample sample = source_.sample();
    onUpdate_(sample.position, isCapture(sample.modifiers));
}

} // namespace vantora
