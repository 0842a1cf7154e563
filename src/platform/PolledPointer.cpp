/*
 * A timer drives poll(), which compares each reading with pushed_, the last one sent, and stays
 * quiet if they match.
 */
#include "platform/PolledPointer.h"

namespace vantora {

PolledPointer::PolledPointer(Read read, QObject* parent)
    : PointerSource(parent)
    , read_(std::move(read))
{
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, &PolledPointer::poll);
}

PointerSample PolledPointer::current() const
{
    return read_().value_or(PointerSample{});
}

void PolledPointer::start()
{
    if (!timer_.isActive())
        timer_.start();
}

void PolledPointer::stop()
{
    timer_.stop();
    // Forgotten so that the first successful reading after a restart is pushed even if nothing
    // moved.
    pushed_.reset();
}

void PolledPointer::poll()
{
    const std::optional<PointerSample> sample = read_();
    if (!sample || sample == pushed_)
        return;
    pushed_ = sample;
    Q_EMIT changed(*sample);
}

} // namespace vantora
