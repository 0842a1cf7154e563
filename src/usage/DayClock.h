#pragma once

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <functional>

namespace vantora {

// The moment and the time zone that local calendar days are counted in. The
// zone is fixed when the clock is made, so one run never moves its day stamps
// to another zone half way. Tests make their own clocks.
class DayClock
{
public:
    DayClock(QTimeZone timeZone, std::function<QDateTime()> now);

    // The real clock, with the system time zone of its first use.
    static const DayClock& system();

    const QTimeZone& timeZone() const { return timeZone_; }
    QDateTime now() const { return now_(); }
    // The local calendar day of now.
    QDate today() const { return now().toTimeZone(timeZone_).date(); }

private:
    QTimeZone timeZone_;
    std::function<QDateTime()> now_;
};

} // namespace vantora
