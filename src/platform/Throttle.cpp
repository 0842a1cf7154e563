#include "platform/Throttle.h"

namespace vantora {

Throttle::Throttle(std::chrono::milliseconds interval, std::function<void()> action)
    : interval_(interval)
    , action_(std::move(action))
{
    timer_.setSingleShot(true);
    // A coarse timer may end a wait early, which would let two runs come
    // closer than the interval.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { run(); });
}

void Throttle::request()
{
    if (timer_.isActive())
        return; // the waiting run will see this request's effect too
    const std::chrono::nanoseconds since(lastRun_.isValid() ? lastRun_.nsecsElapsed() : 0);
    if (!lastRun_.isValid() || since >= interval_)
        run();
    else
        timer_.start(std::chrono::ceil<std::chrono::milliseconds>(interval_ - since));
}

void Throttle::cancel()
{
    timer_.stop();
    lastRun_.invalidate();
}

void Throttle::run()
{
    // Counted from the start of a run, however long the action takes.
    lastRun_.start();
    action_();
}

} // namespace vantora
