#include "platform/LogindWakeWatcher.h"

#include "base/Log.h"

namespace vantora {

LogindWakeWatcher::LogindWakeWatcher(QDBusConnection bus, QObject* parent)
    : WakeWatcher(parent)
{
    watching_ = bus.isConnected()
        && bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                       QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                       SLOT(prepareForSleep(bool)));
    if (!watching_)
        Log::write(QStringLiteral("no system bus; waking from sleep is not noticed, the hourly checks go on."));
}

void LogindWakeWatcher::prepareForSleep(bool sleeping)
{
    // The same signal comes before sleep with true and after waking with false.
    if (!sleeping)
        Q_EMIT woke();
}

} // namespace vantora
