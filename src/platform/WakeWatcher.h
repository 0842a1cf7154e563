#pragma once

#include <QObject>

namespace vantora {

// Tells when the machine has woken from sleep. This base never does; the
// platform's watcher does when the system can say so.
class WakeWatcher : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void woke();
};

} // namespace vantora
