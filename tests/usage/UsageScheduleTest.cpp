#include "usage/UsageSchedule.h"

#include "platform/Defaults.h"
#include "platform/WakeWatcher.h"
#include "support/FakeHttpClient.h"
#include "usage/UsageConsent.h"
#include "usage/UsageReporter.h"
#include "usage/UsageStore.h"
#include "support/FreshDefaults.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace vantora {
namespace {

using test::FakeHttpClient;
using namespace std::chrono_literals;

const QString lastAttemptKey = QStringLiteral("usageLastAttempt");

// A schedule over a client that answers only when the test says so, with a
// clock the test moves. The hourly timer is far away unless a test asks for
// a short one.
class UsageScheduleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        test::freshDefaults();
        testing::internal::CaptureStderr(); // the cycle's own log lines are tested elsewhere
    }
    void TearDown() override { testing::internal::GetCapturedStderr(); }

    void makeSchedule(std::chrono::milliseconds every = UsageSchedule::interval)
    {
        schedule = std::make_unique<UsageSchedule>(reporter, wake, test::defaults(), clock, every);
    }
    void storeDay(const char* day)
    {
        UsageStore::increment(test::defaults(), QStringLiteral("menu_open"), QString::fromLatin1(day), clock);
    }
    static std::optional<QString> lastAttempt() { return test::defaults().string(lastAttemptKey); }
    void settle() { QTest::qWait(30); }
    // A report goes out only once its outcome can be saved, a write that
    // runs in the background. The count is asserted by the caller.
    void awaitExchanges(size_t count) { (void)QTest::qWaitFor([&] { return client.exchanges.size() >= count; }, 5000); }

    QDateTime now = QDateTime::fromString(QStringLiteral("2024-05-31T08:00:00Z"), Qt::ISODate);
    const DayClock clock{QTimeZone("Europe/Berlin"), [this] { return now; }};
    FakeHttpClient client;
    UsageReporter reporter{client, test::defaults(), clock};
    WakeWatcher wake;
    std::unique_ptr<UsageSchedule> schedule;
};

TEST_F(UsageScheduleTest, WithoutConsentNoCheckDoesAnything)
{
    for (const QVariant& stored : {QVariant(), QVariant(QStringLiteral("no")), QVariant(QStringLiteral("not_asked"))}) {
        SCOPED_TRACE(stored.toString().toStdString());
        if (stored.isValid())
            test::defaults().setValue(QStringLiteral("shareUsage"), stored);
        test::defaults().setValue(QStringLiteral("usageCounts"),
                                      QVariantMap{{QStringLiteral("2024-05-30"), QVariantMap{{QStringLiteral("menu_open"), 1}}}});
        makeSchedule(20ms);
        schedule->start();
        Q_EMIT wake.woke();
        schedule->tick();
        QTest::qWait(80);
        EXPECT_TRUE(client.exchanges.empty());
        EXPECT_FALSE(schedule->running());
        EXPECT_EQ(lastAttempt(), std::nullopt);
    }
}

TEST_F(UsageScheduleTest, StartChecksAtOnceAndAnAttemptIsMadeOncePerDay)
{
    UsageConsent::set(test::defaults(), UsageConsent::yes);
    makeSchedule();
    schedule->start();
    // The check returns at once; the cycle starts on the next turn.
    EXPECT_TRUE(schedule->running());
    settle();
    EXPECT_FALSE(schedule->running());
    EXPECT_EQ(lastAttempt(), QStringLiteral("2024-05-31"));
    EXPECT_TRUE(client.exchanges.empty());
    EXPECT_TRUE(schedule->timer().isActive());
    EXPECT_EQ(schedule->timer().interval(), 3600 * 1000);
    EXPECT_FALSE(schedule->timer().isSingleShot());

    // The same day: no second attempt, even with a day to send.
    storeDay("2024-05-30");
    schedule->tick();
    Q_EMIT wake.woke();
    settle();
    EXPECT_TRUE(client.exchanges.empty());

    // The machine slept past midnight: the wake check makes the new day's attempt.
    now = QDateTime::fromString(QStringLiteral("2024-05-31T22:30:00Z"), Qt::ISODate);
    Q_EMIT wake.woke();
    EXPECT_FALSE(schedule->running()) << "the wake check runs as a task of its own";
    awaitExchanges(1);
    ASSERT_EQ(client.exchanges.size(), 1u);
    client.answerNext(FakeHttpClient::status(200));
    EXPECT_EQ(lastAttempt(), QStringLiteral("2024-06-01"));
    EXPECT_FALSE(schedule->running());
}

TEST_F(UsageScheduleTest, ChecksWhileACycleRunsAreDroppedAndTheDayOfTheStartingCheckIsRecorded)
{
    UsageConsent::set(test::defaults(), UsageConsent::yes);
    storeDay("2024-05-29");
    storeDay("2024-05-30");
    now = QDateTime::fromString(QStringLiteral("2024-05-31T21:59:59Z"), Qt::ISODate); // 23:59:59 in Berlin
    makeSchedule();
    schedule->start();
    awaitExchanges(1);
    ASSERT_EQ(client.exchanges.size(), 1u);
    EXPECT_TRUE(schedule->running());

    now = QDateTime::fromString(QStringLiteral("2024-05-31T22:00:01Z"), Qt::ISODate);
    schedule->tick();
    Q_EMIT wake.woke();
    settle();
    EXPECT_EQ(client.exchanges.size(), 1u);

    client.answerNext(FakeHttpClient::status(200));
    EXPECT_TRUE(schedule->running());
    // The next day goes out once the first one's removal is saved.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.exchanges.size() == 2u; }, 5000));
    client.answerNext(FakeHttpClient::status(200));
    EXPECT_FALSE(schedule->running());
    EXPECT_EQ(lastAttempt(), QStringLiteral("2024-05-31"));

    // The next check is on a new day, so it makes that day's attempt.
    schedule->tick();
    EXPECT_TRUE(schedule->running());
    settle();
    EXPECT_EQ(lastAttempt(), QStringLiteral("2024-06-01"));
}

TEST_F(UsageScheduleTest, AnOfflineAttemptLeavesTheDayOpenAndTheNextCheckTriesAgain)
{
    UsageConsent::set(test::defaults(), UsageConsent::yes);
    test::defaults().setValue(lastAttemptKey, QStringLiteral("2024-05-29"));
    storeDay("2024-05-30");
    makeSchedule();
    schedule->start();
    awaitExchanges(1);
    ASSERT_EQ(client.exchanges.size(), 1u);
    client.answerNext(FakeHttpClient::failure(TransportError::Kind::offline, QStringLiteral("no network")));
    EXPECT_FALSE(schedule->running());
    EXPECT_EQ(lastAttempt(), QStringLiteral("2024-05-29"));

    schedule->tick();
    awaitExchanges(2);
    ASSERT_EQ(client.exchanges.size(), 2u);
    client.answerNext(FakeHttpClient::status(503));
    EXPECT_EQ(lastAttempt(), QStringLiteral("2024-05-31"));
    EXPECT_EQ(reporter.lastError(), QStringLiteral("Usage report failed: HTTP 503 "));

    // A failure counts as the day's attempt.
    schedule->tick();
    settle();
    EXPECT_EQ(client.exchanges.size(), 2u);
}

TEST_F(UsageScheduleTest, TheTimerKeepsChecking)
{
    makeSchedule(40ms);
    schedule->start();
    settle();
    EXPECT_EQ(lastAttempt(), std::nullopt);

    // Consent given without a nudge: only the timer can find it.
    test::defaults().setValue(QStringLiteral("shareUsage"), QStringLiteral("yes"));
    storeDay("2024-05-30");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.exchanges.empty(); }, 2000));
    client.answerNext(FakeHttpClient::status(200));
    EXPECT_EQ(lastAttempt(), QStringLiteral("2024-05-31"));
}

} // namespace
} // namespace vantora
