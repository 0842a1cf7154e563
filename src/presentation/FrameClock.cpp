/*
 * Collects clients that have something to show and runs them in shared ticks, from a Qt timer or a
 * thread of its own. wake() puts a client on the waiting list and starts the pacing; tickLocked()
 * takes the whole list, runs its three passes and puts back those still changing. One recursive
 * mutex covers the lists and is held through a tick, so clients may call wake() or forget() from
 * inside it.
 */
#include "presentation/FrameClock.h"

#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace vantora {

FrameClock::FrameClock(QObject* parent)
    : FrameClock(TimeSource{}, parent)
{
}

FrameClock::FrameClock(TimeSource time, QObject* parent)
    : QObject(parent)
    , time_(std::move(time))
    , manual_(bool(time_))
{
    // An empty time source means a real clock; a given one has already marked the clock as manual.
    if (!time_) {
        elapsed_.start();
        time_ = [this] { return double(elapsed_.nsecsElapsed()) / 1e6; };
    }
}

FrameClock::~FrameClock()
{
    stopThread();
}

void FrameClock::setRefreshRate(double hertz)
{
    // Rounded up: never faster than the display.
    const double rate = std::isfinite(hertz) && hertz >= 1 ? hertz : 60;
    const std::lock_guard held(mutex_);
    // 144 Hz gives 6.94 ms, kept as 7; 60 Hz gives 17.
    interval_ = int(std::ceil(1000 / rate));
    if (timer_.isActive())
        timer_.start(interval_, Qt::PreciseTimer, this);
}

void FrameClock::setPacing(Pacing pacing)
{
    if (pacing == pacing_)
        return;
    // Joined before the lock is taken: the thread needs the mutex to see the stop flag and leave.
    stopThread();
    timer_.stop();
    {
        const std::lock_guard held(mutex_);
        pacing_ = pacing;
        stopping_ = false;
        nextTick_.reset();
    }
    if (pacing_ == Pacing::ownThread && !manual_)
        thread_ = std::thread([this] { runThread(); });
    const std::lock_guard held(mutex_);
    // Clients woken under the old pacing are still waiting, so ticking resumes for them.
    if (!awake_.empty())
        startTicking();
}

void FrameClock::stopThread()
{
    if (!thread_.joinable())
        return;
    {
        const std::lock_guard held(mutex_);
        stopping_ = true;
    }
    wakeThread_.notify_all();
    thread_.join();
}

void FrameClock::wake(Client& client)
{
    const std::lock_guard held(mutex_);
    if (std::find(awake_.begin(), awake_.end(), &client) == awake_.end())
        awake_.push_back(&client);
    startTicking();
}

void FrameClock::forget(Client& client)
{
    const std::lock_guard held(mutex_);
    std::erase(awake_, &client);
    // The slot is emptied, not erased, because a tick under way may be walking this list by index.
    std::replace(ticking_.begin(), ticking_.end(), &client, static_cast<Client*>(nullptr));
    if (awake_.empty())
        timer_.stop();
}

bool FrameClock::isTicking() const
{
    const std::lock_guard held(mutex_);
    return !awake_.empty();
}

void FrameClock::startTicking()
{
    if (manual_)
        return;
    if (pacing_ == Pacing::ownThread) {
        // A tick already due keeps its time, so repeated wakes cannot push it back.
        if (!nextTick_) {
            nextTick_ = Steady::now() + std::chrono::milliseconds(interval_);
            wakeThread_.notify_all();
        }
    } else if (!timer_.isActive()) {
        timer_.start(interval_, Qt::PreciseTimer, this);
    }
}

void FrameClock::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == timer_.timerId())
        tick();
    else
        QObject::timerEvent(event);
}

void FrameClock::runThread()
{
    std::unique_lock held(mutex_);
    while (!stopping_) {
        if (!nextTick_) {
            wakeThread_.wait(held);
            continue;
        }
        // Checked again after each wait, since a wait may end early or the pacing may be stopping.
        if (Steady::now() < *nextTick_) {
            wakeThread_.wait_until(held, *nextTick_);
            continue;
        }
        // The next one a whole interval on, so a late tick never brings the
        // one after it closer.
        nextTick_ = Steady::now() + std::chrono::milliseconds(interval_);
        tickLocked();
        if (awake_.empty())
            nextTick_.reset();
    }
}

void FrameClock::tick()
{
    const std::lock_guard held(mutex_);
    tickLocked();
}

void FrameClock::tickLocked()
{
    const double t = now();
    // With the waiting list empty, a wake during the passes counts for the next tick.
    ticking_.swap(awake_);
    awake_.clear();
    goesOn_.assign(ticking_.size(), 0);
    for (std::size_t i = 0; i < ticking_.size(); ++i) {
        if (ticking_[i])
            goesOn_[i] = ticking_[i]->advance(t);
    }
    for (Client* client : ticking_) {
        if (client)
            client->presentFrame();
    }
    for (Client* client : ticking_) {
        if (client)
            client->framesDone();
    }
    for (std::size_t i = 0; i < ticking_.size(); ++i) {
        // A client that also woke itself is already listed and must not be advanced twice.
        if (ticking_[i] && goesOn_[i] && std::find(awake_.begin(), awake_.end(), ticking_[i]) == awake_.end())
            awake_.push_back(ticking_[i]);
    }
    ticking_.clear();
    if (awake_.empty())
        timer_.stop();
    else
        startTicking();
}

} // namespace vantora
