#pragma once

#include <QDBusConnection>
#include <QUuid>

#include <string>

namespace vantora::e2e {

// A connection of the test's own to a session's bus, closed with the object,
// so that no test's calls or objects outlive it.
class BusConnection
{
public:
    explicit BusConnection(const std::string& address)
        : name_(QUuid::createUuid().toString())
        , connection_(QDBusConnection::connectToBus(QString::fromStdString(address), name_))
    {
    }
    ~BusConnection() { QDBusConnection::disconnectFromBus(name_); }

    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;

    QDBusConnection& operator*() { return connection_; }
    QDBusConnection* operator->() { return &connection_; }

private:
    QString name_;
    QDBusConnection connection_;
};

} // namespace vantora::e2e
