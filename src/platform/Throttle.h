#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <functional>

namespace vantora {

// Runs an action at once, then at most once per interval for as long as
// requests keep coming. A request inside an interval runs when the interval
// ends, so the last request of a burst is never lost. A timer runs only while
// a request waits.
class Throttle final
{
public:
    Throttle(std::chrono::milliseconds interval, std::function<void()> action);

    void request();
    // Forgets a waiting request and the last run: the next request runs at
    // once.
    void cancel();
    bool isIdle() const { return !timer_.isActive(); }

private:
    void run();

    std::chrono::milliseconds interval_;
    std::function<void()> action_;
    QTimer timer_;
    QElapsedTimer lastRun_;
};

} // namespace vantora
