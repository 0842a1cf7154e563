#pragma once

#include "platform/WakeWatcher.h"

#include <QDBusConnection>

namespace vantora {

// Wake from sleep as logind announces it: PrepareForSleep(false) on the
// system bus. Without a bus there are no wake signals, with one log line.
class LogindWakeWatcher final : public WakeWatcher
{
    Q_OBJECT

public:
    explicit LogindWakeWatcher(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);

    bool isWatching() const { return watching_; }

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    bool watching_ = false;
};

} // namespace vantora
