#include "platform/LogindWakeWatcher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace vantora {
namespace {

TEST(LogindWakeWatcherTest, WithoutABusThereAreNoWakeSignalsAndOneLogLine)
{
    const QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/vantora-test-bus"), QStringLiteral("vantora-test-nowhere"));
    ASSERT_FALSE(nowhere.isConnected());

    testing::internal::CaptureStderr();
    const LogindWakeWatcher watcher(nowhere);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Vantora: no system bus; waking from sleep is not noticed, the hourly checks go on.\n");
    EXPECT_FALSE(watcher.isWatching());
    QDBusConnection::disconnectFromBus(QStringLiteral("vantora-test-nowhere"));
}

// A bus of its own, where the test plays logind.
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

void prepareForSleep(QDBusConnection& bus, bool sleeping)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    ASSERT_TRUE(bus.send(signal));
}

TEST(LogindWakeWatcherTest, OnlyLogindsPrepareForSleepFalseIsAWake)
{
    PrivateBus bus;
    if (!bus.isUp())
        GTEST_SKIP() << "no dbus-daemon to run a private bus (scripts/setup --test installs it)";

    QDBusConnection logind = bus.connect(QStringLiteral("vantora-test-logind"));
    QDBusConnection impostor = bus.connect(QStringLiteral("vantora-test-impostor"));
    ASSERT_TRUE(logind.isConnected());
    ASSERT_TRUE(logind.interface()->registerService(QStringLiteral("org.freedesktop.login1")).isValid());

    LogindWakeWatcher watcher(bus.connect(QStringLiteral("vantora-test-watcher")));
    ASSERT_TRUE(watcher.isWatching());
    int wakes = 0;
    QObject::connect(&watcher, &WakeWatcher::woke, [&] { ++wakes; });

    prepareForSleep(logind, true);
    QTest::qWait(100);
    EXPECT_EQ(wakes, 0) << "going to sleep is no wake";

    prepareForSleep(logind, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return wakes == 1; }, 5000));

    // The same signal from someone who is not logind is not believed.
    prepareForSleep(impostor, false);
    QTest::qWait(100);
    EXPECT_EQ(wakes, 1);
}

} // namespace
} // namespace vantora
