/*
 * Drives the usage reporter with a fake HTTP client and checks which days it sends, keeps or
 * drops, and what it logs. The fixture stores counts for three past days and for today; a test
 * then typically scripts the client's answers, runs a cycle and compares the days requested, the
 * days left in the settings, the last error and the log. Days go out one at a time, oldest first,
 * and today is not sent. Tests that must act while a request is open leave the script empty and
 * answer by hand.
 */
#include "usage/UsageReporter.h"

#include "FixedClock.h"
#include "platform/Defaults.h"
#include "support/FakeHttpClient.h"
#include "usage/InstallID.h"
#include "usage/UsageConsent.h"
#include "usage/UsageStore.h"
#include "support/FreshDefaults.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace vantora {
namespace {

using test::FakeHttpClient;
using Kind = TransportError::Kind;

const QString today = QStringLiteral("2024-05-31");
const QStringList threeDays{QStringLiteral("2024-05-28"), QStringLiteral("2024-05-29"), QStringLiteral("2024-05-30")};

QStringList lines(const std::string& text)
{
    return QString::fromStdString(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString dayOf(const HttpRequest& request)
{
    return QJsonDocument::fromJson(request.body).object().value(QStringLiteral("day")).toString();
}

// A reporter over a scripted HTTP client, on 31 May 2024 in Berlin, with
// consent given and three completed days plus today stored.
class UsageReporterTest : public testing::Test
{
protected:
    // The table test calls this again for each row, so it rebuilds what a cycle changes: the
    // settings, the client with its list of requests, and the reporter with its last error.
    void SetUp() override
    {
        test::freshDefaults();
        UsageConsent::set(test::defaults(), UsageConsent::yes);
        for (const QString& day : threeDays + QStringList{today})
            UsageStore::increment(test::defaults(), QStringLiteral("menu_open"), day, clock);
        client = std::make_unique<FakeHttpClient>();
        reporter = std::make_unique<UsageReporter>(*client, test::defaults(), clock);
    }

    // Runs one cycle to its end; the log it wrote goes to log.
    std::optional<CycleOutcome> runCycle()
    {
        std::optional<CycleOutcome> outcome;
        testing::internal::CaptureStderr();
        reporter->cycle([&](CycleOutcome o) { outcome = o; });
        // Waits up to 5 s while events are processed. The check is an EXPECT because ASSERT cannot
        // be used in a function that returns a value; on a time-out the caller gets an empty
        // optional.
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 5000));
        log = lines(testing::internal::GetCapturedStderr());
        return outcome;
    }

    QStringList storedDays() const { return UsageStore::all(test::defaults(), clock).keys(); }
    QStringList requestedDays() const
    {
        QStringList days;
        for (const auto& exchange : client->exchanges)
            days.append(dayOf(exchange.request));
        return days;
    }

    const DayClock clock = fixedClock("Europe/Berlin", "2024-05-31T08:00:00Z");
    // Declared before the reporter: members are destroyed in reverse order, so the reporter goes
    // before the client it works with.
    std::unique_ptr<FakeHttpClient> client;
    std::unique_ptr<UsageReporter> reporter;
    QStringList log;
};

TEST_F(UsageReporterTest, EachOutcomeOfADayIsSortedIntoSentRefusedFailedOrOffline)
{
    const auto ok = FakeHttpClient::status(200);
    const QString sent = QStringLiteral("Vantora: usage report sent for %1.");
    const QString refusedText = QStringLiteral("Usage report for 2024-05-28 refused and dropped: HTTP 400 no such app");
    // The rows show three rules. 200 removes the day and moves on; a refusal also removes it and
    // moves on but leaves an error; the other answers here keep the day and end the cycle. With
    // 200 then 503, 28 May is removed, 29 May is requested but kept, and 30 May is kept without
    // being requested.
    const struct
    {
        const char* label;
        std::vector<HttpResult> answers;
        CycleOutcome outcome;
        QStringList requested;
        QStringList kept; // besides today
        // One error per cycle: after a refusal and then a failure it is the failure, while
        // successes after a refusal do not clear the refusal. Going offline is not an error and
        // leaves this empty.
        std::optional<QString> lastError;
        QStringList log;
    } cases[] = {
        {"all accepted", {ok, ok, ok}, CycleOutcome::done, threeDays, {}, std::nullopt,
         {sent.arg(threeDays[0]), sent.arg(threeDays[1]), sent.arg(threeDays[2])}},
        {"first refused for good", {FakeHttpClient::status(400, "no such app"), ok, ok}, CycleOutcome::done,
         threeDays, {}, refusedText,
         {QStringLiteral("Vantora: ") + refusedText, sent.arg(threeDays[1]), sent.arg(threeDays[2])}},
        {"second fails with 503", {ok, FakeHttpClient::status(503, " busy\n")}, CycleOutcome::done,
         threeDays.mid(0, 2), threeDays.mid(1), QStringLiteral("Usage report failed: HTTP 503 busy"),
         {sent.arg(threeDays[0]), QStringLiteral("Vantora: Usage report failed: HTTP 503 busy")}},
        {"408 is no refusal", {FakeHttpClient::status(408)}, CycleOutcome::done, threeDays.mid(0, 1), threeDays,
         QStringLiteral("Usage report failed: HTTP 408 "), {QStringLiteral("Vantora: Usage report failed: HTTP 408 ")}},
        {"429 is no refusal", {FakeHttpClient::status(429, "slow down")}, CycleOutcome::done, threeDays.mid(0, 1),
         threeDays, QStringLiteral("Usage report failed: HTTP 429 slow down"),
         {QStringLiteral("Vantora: Usage report failed: HTTP 429 slow down")}},
        {"201 is no success", {FakeHttpClient::status(201)}, CycleOutcome::done, threeDays.mid(0, 1), threeDays,
         QStringLiteral("Usage report failed: HTTP 201 "), {QStringLiteral("Vantora: Usage report failed: HTTP 201 ")}},
        {"a refusal, then a failure", {FakeHttpClient::status(404), FakeHttpClient::status(500)}, CycleOutcome::done,
         threeDays.mid(0, 2), threeDays.mid(1), QStringLiteral("Usage report failed: HTTP 500 "),
         {QStringLiteral("Vantora: Usage report for 2024-05-28 refused and dropped: HTTP 404 "),
          QStringLiteral("Vantora: Usage report failed: HTTP 500 ")}},
        {"time-out", {FakeHttpClient::failure(Kind::timedOut, QStringLiteral("The request timed out."))},
         CycleOutcome::done, threeDays.mid(0, 1), threeDays, QStringLiteral("Usage report failed: The request timed out."),
         {QStringLiteral("Vantora: Usage report failed: The request timed out.")}},
        {"offline", {ok, FakeHttpClient::failure(Kind::offline, QStringLiteral("no network"))}, CycleOutcome::offline,
         threeDays.mid(0, 2), threeDays.mid(1), std::nullopt,
         {sent.arg(threeDays[0]), QStringLiteral("Vantora: offline, usage report waits for next time.")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        // Has to follow SetUp, which replaces the client and with it any script.
        client->script.assign(c.answers.begin(), c.answers.end());

        EXPECT_EQ(runCycle(), c.outcome);
        EXPECT_EQ(requestedDays(), c.requested);
        EXPECT_EQ(storedDays(), c.kept + QStringList{today});
        EXPECT_EQ(reporter->lastError(), c.lastError);
        EXPECT_EQ(log, c.log);
        // Neither the install id nor a count ever reaches the log.
        EXPECT_FALSE(log.join(u'\n').contains(InstallID::value(test::defaults())));
        EXPECT_FALSE(log.join(u'\n').contains(QStringLiteral("menu_open")));
    }
}

TEST_F(UsageReporterTest, AServerThatEchoesTheReportCannotPutTheInstallIdIntoTheLog)
{
    const QString id = InstallID::value(test::defaults());
    // The part of an answer that is shown ends after 80 characters: 28 before the id, 36 of the id
    // and 16 after it, which stops inside the version at 1.0.
    const QByteArray echo = R"({"app":"vantora","install":")" + id.toUtf8() + R"(","version":"1.0.0"})";
    client->script = {FakeHttpClient::status(422, echo), FakeHttpClient::status(500, echo)};

    EXPECT_EQ(runCycle(), CycleOutcome::done);
    // The menu shows the user's own id; the log does not.
    const QString cut = QStringLiteral(R"({"app":"vantora","install":"%1","version":"1.0)");
    EXPECT_EQ(reporter->lastError(), QStringLiteral("Usage report failed: HTTP 500 ") + cut.arg(id));
    // The log stops at the same 1.0 although its placeholder has 12 characters against the id's
    // 36, so the text is cut first and the id replaced afterwards.
    EXPECT_EQ(log, (QStringList{
                       QStringLiteral("Vantora: Usage report for 2024-05-28 refused and dropped: HTTP 422 ")
                           + cut.arg(QStringLiteral("<install id>")),
                       QStringLiteral("Vantora: Usage report failed: HTTP 500 ") + cut.arg(QStringLiteral("<install id>")),
                   }));
}

TEST_F(UsageReporterTest, TheLastErrorChangesOnlyAtTheEndOfACycleThatHadDaysAndDidNotGoOffline)
{
    // One answer is enough: the 500 ends the cycle at 28 May and leaves all three days stored for
    // the next steps.
    client->script = {FakeHttpClient::status(500, "down")};
    EXPECT_EQ(runCycle(), CycleOutcome::done);
    const QString failure = QStringLiteral("Usage report failed: HTTP 500 down");
    EXPECT_EQ(reporter->lastError(), failure);

    client->script = {FakeHttpClient::failure(Kind::offline, QStringLiteral("no network"))};
    EXPECT_EQ(runCycle(), CycleOutcome::offline);
    EXPECT_EQ(reporter->lastError(), failure);

    client->script = {FakeHttpClient::status(400, "bad"), FakeHttpClient::status(200), FakeHttpClient::status(200)};
    EXPECT_EQ(runCycle(), CycleOutcome::done);
    EXPECT_EQ(reporter->lastError(), QStringLiteral("Usage report for 2024-05-28 refused and dropped: HTTP 400 bad"));

    // Only today is left: nothing to try, nothing changes.
    EXPECT_EQ(runCycle(), CycleOutcome::done);
    EXPECT_EQ(client->exchanges.size(), 5u);
    EXPECT_EQ(reporter->lastError(), QStringLiteral("Usage report for 2024-05-28 refused and dropped: HTTP 400 bad"));

    // A day already sent can collect counts again; this gives the next cycle something to send,
    // and its success is what clears the error.
    UsageStore::increment(test::defaults(), QStringLiteral("badge_drag"), QStringLiteral("2024-05-30"), clock);
    client->script = {FakeHttpClient::status(200)};
    EXPECT_EQ(runCycle(), CycleOutcome::done);
    EXPECT_EQ(reporter->lastError(), std::nullopt);
}

TEST_F(UsageReporterTest, DaysPastTheAgeLimitAndKeysThatAreNoDayAreDroppedBeforeAnythingIsSent)
{
    // Counted back from 31 May, 1 May is 30 days old and 30 April is 31; the third key is no date
    // at all and is logged with the same words.
    for (const char* day : {"2024-05-01", "2024-04-30", "someday"})
        UsageStore::increment(test::defaults(), QStringLiteral("menu_open"), QString::fromLatin1(day), clock);
    client->script.assign(4, FakeHttpClient::status(200));

    EXPECT_EQ(runCycle(), CycleOutcome::done);
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log.mid(0, 2), (QStringList{QStringLiteral("Vantora: dropped usage counts for 2024-04-30, older than 30 days."),
                                          QStringLiteral("Vantora: dropped usage counts for someday, older than 30 days.")}));
    // Exactly thirty days back is still in time.
    EXPECT_EQ(requestedDays(), QStringList{QStringLiteral("2024-05-01")} + threeDays);
    EXPECT_EQ(storedDays(), QStringList{today});
}

TEST_F(UsageReporterTest, ThousandsOfStrayKeysAreDroppedInOneWrite)
{
    QVariantMap counts = test::defaults().value(QStringLiteral("usageCounts")).toMap();
    for (int i = 0; i < 5000; ++i)
        counts.insert(QStringLiteral("stray %1").arg(i), QVariantMap{{QStringLiteral("menu_open"), 1}});
    test::defaults().setValue(QStringLiteral("usageCounts"), counts);
    // Pending changes go out now, so that the difference taken below covers only the write caused
    // by the dropping.
    test::defaults().flush();
    client->script.assign(3, FakeHttpClient::status(200));
    const quint64 before = test::defaults().writes();

    testing::internal::CaptureStderr();
    reporter->dropTooOld();
    test::defaults().flush();
    const QStringList dropped = lines(testing::internal::GetCapturedStderr());
    EXPECT_EQ(test::defaults().writes() - before, 1u);
    EXPECT_EQ(dropped.size(), 5000);
    EXPECT_EQ(storedDays(), threeDays + QStringList{today});
}

TEST_F(UsageReporterTest, AMissingVersionKeyFailsTheCycleBeforeAnyRequest)
{
    QVariantMap info = AppVersion::info();
    info.remove(QStringLiteral("CFBundleVersion"));
    // The version data reaches the reporter through its setup, so the fixture's reporter is
    // replaced; the client, the settings and the stored days stay.
    reporter = std::make_unique<UsageReporter>(*client, test::defaults(), clock,
                                               UsageReporter::Setup{UsageSender::endpoint(), UsageSender::limits, info});

    // The outcome says that the cycle ended, not that it succeeded; the failure shows in the last
    // error.
    EXPECT_EQ(runCycle(), CycleOutcome::done);
    EXPECT_TRUE(client->exchanges.empty());
    EXPECT_EQ(reporter->lastError(), QStringLiteral("Usage report failed: the build has no CFBundleVersion"));
    EXPECT_EQ(storedDays(), threeDays + QStringList{today});
    EXPECT_EQ(test::defaults().string(QStringLiteral("installID")).value_or(QString()).size(), 36);
}

TEST_F(UsageReporterTest, WithdrawingConsentWhileAReportIsOnItsWayLeavesTheLaterDaysUnsent)
{
    std::optional<CycleOutcome> outcome;
    // runCycle would wait for the end, but with no scripted answer the first request stays open,
    // which leaves time to withdraw consent.
    reporter->cycle([&](CycleOutcome o) { outcome = o; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->exchanges.size() == 1u; }, 5000));

    UsageConsent::set(test::defaults(), UsageConsent::no);
    testing::internal::CaptureStderr();
    // The outcome is read right after this without waiting, so the answer and the end of the cycle
    // have to be handled inside the call.
    ASSERT_TRUE(client->answerNext(FakeHttpClient::status(200)));
    const QStringList written = lines(testing::internal::GetCapturedStderr());

    EXPECT_EQ(outcome, CycleOutcome::done);
    EXPECT_EQ(client->exchanges.size(), 1u);
    EXPECT_EQ(written, QStringList{QStringLiteral("Vantora: usage report sent for 2024-05-28.")});
    EXPECT_EQ(reporter->lastError(), std::nullopt);
    // The day's removal writes back what is left: nothing.
    EXPECT_TRUE(UsageStore::all(test::defaults(), clock).isEmpty());
}

TEST_F(UsageReporterTest, NothingGoesOutWhoseOutcomeCannotBeRecorded)
{
    // Set while the settings can still be written; from the next line to the end of the test they
    // cannot, and a cycle must leave this id as it is.
    test::defaults().setValue(QStringLiteral("installID"), QStringLiteral("3f2b8c1e-9a4d-4e6f-8b7a-1c2d3e4f5a6b"));
    const test::UnwritableDefaults unwritable;
    // The second attempt shows that the warning is logged once, not once per cycle, and that the
    // days are still there to try again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(runCycle(), CycleOutcome::done);
        EXPECT_TRUE(client->exchanges.empty());
        EXPECT_EQ(reporter->lastError(), std::nullopt) << "the settings line of the menu says it, once";
        EXPECT_EQ(storedDays(), threeDays + QStringList{today});
        EXPECT_EQ(test::defaults().string(QStringLiteral("installID")),
                  QStringLiteral("3f2b8c1e-9a4d-4e6f-8b7a-1c2d3e4f5a6b"));
        EXPECT_EQ(log.filter(QStringLiteral("settings cannot be saved")).size(), attempt == 0 ? 1 : 0)
            << log.join(u'\n').toStdString();
    }
}

TEST_F(UsageReporterTest, AnAnswerAfterTheReporterIsGoneIsIgnored)
{
    bool called = false;
    reporter->cycle([&](CycleOutcome) { called = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->exchanges.size() == 1u; }, 5000));
    // The request is still open in the client, so the answer below is delivered, yet it may
    // neither run the callback nor remove 28 May.
    reporter.reset();
    EXPECT_TRUE(client->answerNext(FakeHttpClient::status(200)));
    EXPECT_FALSE(called);
    EXPECT_EQ(storedDays(), threeDays + QStringList{today});
}

TEST(UsageReporterStatusTest, OnlyClientErrorsOtherThan408And429AreRefusalsForGood)
{
    // Covers both ends of the range: 400 and 499 are refusals, their neighbours 399 and 500 are
    // not, and 408 and 429 are the exceptions inside it.
    for (const qint64 status : {400, 401, 403, 404, 409, 410, 413, 422, 451, 499})
        EXPECT_TRUE(UsageReporter::isPermanent(status)) << status;
    for (const qint64 status : {0, 200, 201, 204, 301, 399, 408, 429, 500, 502, 503, 599})
        EXPECT_FALSE(UsageReporter::isPermanent(status)) << status;
}

} // namespace
} // namespace vantora
