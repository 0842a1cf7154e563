/*
 * Checks the wake watcher without the machine's own system bus: once on a connection that cannot
 * work, once on a private bus where the test plays both logind and a stranger. The signal carries
 * a flag, true before sleep and false after it, and the watcher turns only the second into a wake.
 * The service name has an owner before the watcher is built, and the signals follow after that.
 */
#include "platform/LogindWakeWatcher.h"
#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTest>

#include <gtest/gtest.h>

namespace vantora {
namespace {

using test::PrivateBus;

TEST(LogindWakeWatcherTest, WithoutABusThereAreNoWakeSignalsAndOneLogLine)
{
    const QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/vantora-test-bus"), QStringLiteral("vantora-test-nowhere"));
    ASSERT_FALSE(nowhere.isConnected());

    // Capturing starts before the watcher is built because the line is logged during construction.
    // The whole output is compared, so a second line would fail too.
    testing::internal::CaptureStderr();
    const LogindWakeWatcher watcher(nowhere);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Vantora: no system bus; waking from sleep is not noticed, the hourly checks go on.\n");
    EXPECT_FALSE(watcher.isWatching());
    // Qt keeps a named connection registered until it is dropped by name.
    QDBusConnection::disconnectFromBus(QStringLiteral("vantora-test-nowhere"));
}

void prepareForSleep(QDBusConnection& bus, bool sleeping)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    // A fatal assertion returns only from this helper, and works only in a function that returns
    // void. A true result means the message was queued, not that it arrived.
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
    // Owning this name is what makes the connection logind to others on the bus; the impostor
    // sends an identical signal without it.
    ASSERT_TRUE(logind.interface()->registerService(QStringLiteral("org.freedesktop.login1")).isValid());

    LogindWakeWatcher watcher(bus.connect(QStringLiteral("vantora-test-watcher")));
    ASSERT_TRUE(watcher.isWatching());
    int wakes = 0;
    QObject::connect(&watcher, &WakeWatcher::woke, [&] { ++wakes; });

    prepareForSleep(logind, true);
    // The absence of a signal cannot be waited for, so a fixed time is given; the real wake below
    // ends its wait as soon as it is counted.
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
