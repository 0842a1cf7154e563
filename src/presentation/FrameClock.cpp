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
{
    if (!time_) {
        elapsed_.start();
        time_ = [this] { return double(elapsed_.nsecsElapsed()) / 1e6; };
    }
}

void FrameClock::setRefreshRate(double hertz)
{
    // Rounded up: never faster than the display.
    const double rate = std::isfinite(hertz) && hertz >= 1 ? hertz : 60;
    interval_ = int(std::ceil(1000 / rate));
    if (timer_.isActive())
        startTicking();
}

void FrameClock::wake(Client& client)
{
    if (std::find(awake_.begin(), awake_.end(), &client) == awake_.end())
        awake_.push_back(&client);
    if (!timer_.isActive())
        startTicking();
}

void FrameClock::forget(Client& client)
{
    std::erase(awake_, &client);
    std::replace(ticking_.begin(), ticking_.end(), &client, static_cast<Client*>(nullptr));
    if (awake_.empty())
        timer_.stop();
}

void FrameClock::startTicking()
{
    timer_.start(interval_, Qt::PreciseTimer, this);
}

void FrameClock::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == timer_.timerId())
        tick();
    else
        QObject::timerEvent(event);
}

void FrameClock::tick()
{
    const double t = now();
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
    for (std::size_t i = 0; i < ticking_.size(); ++i) {
        if (ticking_[i] && goesOn_[i] && std::find(awake_.begin(), awake_.end(), ticking_[i]) == awake_.end())
            awake_.push_back(ticking_[i]);
    }
    ticking_.clear();
    if (awake_.empty())
        timer_.stop();
    else if (!timer_.isActive())
        startTicking();
}

} // namespace vantora
