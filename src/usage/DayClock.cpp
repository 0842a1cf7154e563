#include "usage/DayClock.h"

namespace vantora {

DayClock::DayClock(QTimeZone timeZone, std::function<QDateTime()> now)
    : timeZone_(std::move(timeZone))
    , now_(std::move(now))
{
}

const DayClock& DayClock::system()
{
    static const DayClock clock = [] {
        QTimeZone zone = QTimeZone::systemTimeZone();
        // Without a readable zone database the offset in force now still
        // puts the day boundaries in the right place until the next change.
        if (!zone.isValid())
            zone = QTimeZone(QDateTime::currentDateTime().offsetFromUtc());
        return DayClock(std::move(zone), [] { return QDateTime::currentDateTimeUtc(); });
    }();
    return clock;
}

} // namespace vantora
