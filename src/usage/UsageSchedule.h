#pragma once

#include "usage/DayClock.h"

#include <QObject>
#include <QTimer>

#include <chrono>

namespace vantora {

class Defaults;
class UsageReporter;
class WakeWatcher;

// Decides when a report attempt is due: at most once per local calendar day
// with consent, and again after an attempt that found the machine offline.
// Checks come at start, every hour, after every wake from sleep and after
// every consent change; a check while a cycle runs is dropped.
class UsageSchedule : public QObject
{
public:
    static constexpr std::chrono::milliseconds interval{std::chrono::hours(1)};

    // The last attempt's day is kept in defaults, the store the reporter
    // reports from.
    UsageSchedule(UsageReporter& reporter, WakeWatcher& wake, Defaults& defaults,
                  const DayClock& clock = DayClock::system(), std::chrono::milliseconds every = interval,
                  QObject* parent = nullptr);

    // The timer, the wake observation and a first check. Called once.
    void start();

    // One check; returns at once and starts a cycle later on the event loop
    // when one is due.
    void tick();

    bool running() const { return running_; }
    UsageReporter& reporter() const { return reporter_; }
    const DayClock& clock() const { return clock_; }
    const QTimer& timer() const { return timer_; }

private:
    UsageReporter& reporter_;
    WakeWatcher& wake_;
    Defaults& defaults_;
    const DayClock& clock_;
    QTimer timer_;
    bool running_ = false;
};

} // namespace vantora
