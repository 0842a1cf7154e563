#include "usage/UsageSchedule.h"

#include "platform/Defaults.h"
#include "platform/WakeWatcher.h"
#include "usage/UsageConsent.h"
#include "usage/UsageDay.h"
#include "usage/UsageReporter.h"

#include <QPointer>

namespace vantora {

namespace {

const QString lastAttemptKey = QStringLiteral("usageLastAttempt");

} // namespace

UsageSchedule::UsageSchedule(UsageReporter& reporter, WakeWatcher& wake, Defaults& defaults, const DayClock& clock,
                             std::chrono::milliseconds every, QObject* parent)
    : QObject(parent)
    , reporter_(reporter)
    , wake_(wake)
    , defaults_(defaults)
    , clock_(clock)
{
    timer_.setInterval(every);
    timer_.setSingleShot(false);
}

void UsageSchedule::start()
{
    connect(&timer_, &QTimer::timeout, this, &UsageSchedule::tick);
    timer_.start();
    // Queued: the check runs as a task of its own, never inside the bus
    // delivery.
    connect(&wake_, &WakeWatcher::woke, this, &UsageSchedule::tick, Qt::QueuedConnection);
    tick();
}

void UsageSchedule::tick()
{
    const QString today = UsageDay::today(clock_);
    if (UsageConsent::current(defaults_) != UsageConsent::yes || running_)
        return;
    if (defaults_.string(lastAttemptKey) == today)
        return;

    running_ = true;
    const QPointer<UsageSchedule> self(this);
    QTimer::singleShot(0, this, [self, today] {
        self->reporter_.cycle([self, today](CycleOutcome outcome) {
            if (!self)
                return;
            // The day the check was made, even if the cycle ran past midnight.
            if (outcome == CycleOutcome::done)
                self->defaults_.setValue(lastAttemptKey, today);
            self->running_ = false;
        });
    });
}

} // namespace vantora
