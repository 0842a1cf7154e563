#pragma once

#include <QTimer>

#include <chrono>
#include <functional>

namespace vantora {

// Runs an action at once, then at most once per interval for as long as
// requests keep coming. A request inside an interval runs when the interval
// ends, so the last request of a burst is never lost; once requests stop, no
// timer runs.
class Throttle final
{
public:
    Throttle(std::chrono::milliseconds interval, std::function<void()> action);

    void request();
    // Forgets a waiting request; the next one runs at once.
    void cancel();
    bool isIdle() const { return !timer_.isActive(); }

private:
    void run();
    void intervalEnded();

    std::function<void()> action_;
    QTimer timer_;
    bool waiting_ = false;
};

} // namespace vantora
