#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>

namespace vantora::test {

// A session bus of the test's own, so nothing reaches the user's.
class PrivateBus
{
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        process_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!process_.waitForStarted(5000) || !QTest::qWaitFor([&] { return process_.canReadLine(); }, 5000))
            return;
        address_ = QString::fromUtf8(process_.readLine().trimmed());
    }
    ~PrivateBus()
    {
        for (const QString& name : names_)
            QDBusConnection::disconnectFromBus(name);
        process_.kill();
        process_.waitForFinished(5000);
    }

    bool isUp() const { return !address_.isEmpty(); }
    QString address() const { return address_; }

    // A new connection to the bus under the given name.
    QDBusConnection connect(const QString& name)
    {
        names_.append(name);
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess process_;
    QString address_;
    QStringList names_;
};

} // namespace vantora::test
