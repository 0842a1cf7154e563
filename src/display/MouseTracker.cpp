#include "display/MouseTracker.h"

#include <utility>

namespace vantora {

MouseTracker::MouseTracker(PointerSource& source, QObject* parent)
    : QObject(parent)
    , source_(source)
    , throttle_(interval, [this] { handOn(); })
{
}

MouseTracker::~MouseTracker()
{
    stop();
}

void MouseTracker::start()
{
    if (connection_)
        return;
    connection_ = connect(&source_, &PointerSource::changed, this, &MouseTracker::received);
    source_.start();
}

void MouseTracker::stop()
{
    if (!connection_)
        return;
    disconnect(connection_);
    connection_ = {};
    source_.stop();
    throttle_.cancel();
    waiting_.reset();
    // What the callback saw before says nothing about what it holds after a
    // start.
    handedOn_.reset();
}

bool MouseTracker::isCapture(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::AltModifier | Qt::ControlModifier);
}

bool MouseTracker::captureHeld(const PointerSource& source)
{
    return isCapture(source.current().modifiers);
}

void MouseTracker::received(const PointerSample& sample)
{
    // Only the newest sample of an interval is handed on.
    waiting_ = Update{sample.position, isCapture(sample.modifiers)};
    throttle_.request();
}

void MouseTracker::handOn()
{
    if (!waiting_)
        return;
    const Update update = *std::exchange(waiting_, std::nullopt);
    if (!onUpdate_)
        return;
    // A modifier other than a capture key, or a burst that ended where it
    // began, changes nothing the callback sees.
    if (update == handedOn_)
        return;
    handedOn_ = update;
    onUpdate_(update.position, update.capture);
}

} // namespace vantora
