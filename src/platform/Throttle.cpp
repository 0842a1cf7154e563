#include "platform/Throttle.h"

namespace vantora {

Throttle::Throttle(std::chrono::milliseconds interval, std::function<void()> action)
    : action_(std::move(action))
{
    timer_.setSingleShot(true);
    timer_.setInterval(interval);
    // A coarse timer may end an interval early, which would let two runs come
    // closer than the interval.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { intervalEnded(); });
}

void Throttle::request()
{
    if (timer_.isActive())
        waiting_ = true;
    else
        run();
}

void Throttle::cancel()
{
    timer_.stop();
    waiting_ = false;
}

void Throttle::run()
{
    waiting_ = false;
    // Started first, so the interval counts from the start of a run however
    // long the action takes, and an action that requests again waits.
    timer_.start();
    action_();
}

void Throttle::intervalEnded()
{
    if (waiting_)
        run();
}

} // namespace vantora
