/*
 * Tests how a usage payload becomes an HTTP request and how the answer becomes a result. Two tests
 * need no network: one hands the payload to a fake client and inspects the recorded request, the
 * other feeds raw bytes straight to the body cleaner. The remaining tests run a real client
 * against a local HTTPS server, or against a port where nobody listens, and go through a helper
 * that turns the callback into a return value. Failures arrive as a variant, either an HTTP answer
 * other than 200 or a transport error, so those tests first pick the alternative and then look
 * inside it.
 */
#include "usage/UsagePayload.h"
#include "usage/UsageSender.h"

#include "base/BuildSettings.h"
#include "platform/Defaults.h"
#include "platform/QtHttpClient.h"
#include "support/FakeHttpClient.h"
#include "support/HttpsServer.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace vantora {
namespace {

using test::HttpsServer;
using Answer = HttpsServer::Answer;
using namespace std::chrono_literals;

// The values are fixed because the exact body test spells out the JSON they produce; a change here
// has to be made there too.
UsagePayload examplePayload()
{
    UsagePayload payload;
    payload.app = QStringLiteral("vantora");
    payload.install = QStringLiteral("3f2b8c1e-9a4d-4e6f-8b7a-1c2d3e4f5a6b");
    payload.version = QStringLiteral("1.0.0");
    payload.build = QStringLiteral("7");
    payload.os = QStringLiteral("6.1");
    payload.day = QStringLiteral("2024-05-01");
    payload.counts = {{QStringLiteral("menu_open"), 3}, {QStringLiteral("identify_hotkey"), 1}};
    return payload;
}

// Spins the event loop until the callback has filled the local optional, for at most 15 seconds.
// The callback writes to that local by reference, so a test that expects no answer should pass a
// first limit well below 15 seconds, as the silent server test does with 300 ms.
UsageSender::Result sendAndWait(HttpClient& client, const QUrl& to, UsageSender::Limits within = UsageSender::limits)
{
    std::optional<UsageSender::Result> result;
    UsageSender::send(client, examplePayload(), [&](UsageSender::Result r) { result.emplace(std::move(r)); }, to, within);
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 15000)) << "no answer";
    // A missing answer has already been recorded as a failure above; the default transport error
    // only gives the caller something to examine instead of an empty optional.
    return result ? *std::move(result) : UsageSender::Result(unexpected(UsageSender::Error(TransportError{})));
}

TEST(UsageSenderTest, TheRequestIsOnePostToTheReportEndpointWithTheJsonTypeAndItsTimeLimits)
{
    test::FakeHttpClient client;
    // The fake client never answers here, so the callback can be empty: only the request matters.
    // No URL or limits are passed, which makes the values checked below the defaults of send().
    UsageSender::send(client, examplePayload(), [](UsageSender::Result) {});

    ASSERT_EQ(client.exchanges.size(), 1u);
    const HttpRequest& request = client.exchanges[0].request;
    EXPECT_EQ(request.method, "POST");
    // Built from the configured host, so the test holds whichever host the build names, while the
    // scheme and path stay pinned.
    EXPECT_EQ(request.url, QUrl(QStringLiteral("https://") + BuildSettings::reportHost()
                                + QStringLiteral("/api/usage")));
    EXPECT_EQ(&UsageSender::endpoint(), &UsageSender::endpoint()) << "made once";
    // The whole list is compared, so an additional header fails the test just as a missing one
    // does.
    const QList<std::pair<QByteArray, QByteArray>> onlyContentType{{"Content-Type", "application/json"}};
    EXPECT_EQ(request.headers, onlyContentType);
    EXPECT_EQ(request.timeout, 20s);
    EXPECT_EQ(request.deadline, 60s);
}

// The cut counts raw bytes and comes before decoding. With 78 letters and a three-byte character,
// two of its bytes survive and decode to one replacement; with 77 letters the character ends
// exactly at byte 80 and stays whole.
TEST(UsageSenderTest, BodyTextsAreCutAtEightyBytesDecodedWithReplacementsAndCollapsed)
{
    const QString fffd(QChar(0xFFFD));
    // Some literals are split in two because a hex escape swallows every hex digit after it, so a
    // following b or c would become part of the escape. The last case passes its length, 11,
    // because the text contains a zero byte at which a plain literal would end.
    const struct
    {
        const char* label;
        QByteArray body;
        QString text;
    } cases[] = {
        {"empty", "", ""},
        {"runs of white space and line breaks", "  quota\n exceeded ", "quota exceeded"},
        {"only white space", " \t\r\n ", ""},
        {"a cut-off character is one replacement", QByteArray(78, 'a') + "\xE2\x82\xAC tail",
         QString(78, u'a') + fffd},
        {"a cut just after the lead byte", QByteArray(79, 'a') + "\xE2\x82\xAC", QString(79, u'a') + fffd},
        {"a whole character at the end stays", QByteArray(77, 'a') + "\xE2\x82\xAC", QString(77, u'a') + u'\u20AC'},
        {"stray and overlong bytes", "a\xC0\xAFz\x80", QStringLiteral("a") + fffd + fffd + QStringLiteral("z") + fffd},
        {"an encoded surrogate", "x\xED\xA0\x80y", QStringLiteral("x") + fffd + fffd + fffd + QStringLiteral("y")},
        {"a truncated four-byte character mid-text", "a\xF0\x9F\x98 b", QStringLiteral("a") + fffd + QStringLiteral(" b")},
        {"four-byte characters", "\xF0\x9F\x98\x80 ok", QString::fromUtf8("\xF0\x9F\x98\x80 ok")},
        {"no-break and line separators split too", "a\xC2\xA0" "b\xE2\x80\xA8" "c", QStringLiteral("a b c")},
        {"other control characters are one replacement each", QByteArray("a\0b\x1B[2J\x7F" "c\xC2\x80", 11),
         QStringLiteral("a") + fffd + QStringLiteral("b") + fffd + QStringLiteral("[2J") + fffd + QStringLiteral("c") + fffd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(UsageSender::cleanedBody(c.body), c.text);
    }
}

class UsageSenderOverHttpsTest : public testing::Test
{
protected:
    // A skip in SetUp() keeps the test body from running, so a computer that cannot host the HTTPS
    // server reports these tests as skipped rather than failed.
    void SetUp() override
    {
        if (!HttpsServer::available())
            GTEST_SKIP() << HttpsServer::unavailableReason().toStdString();
        ASSERT_TRUE(server.isListening());
    }

    // The machine counts as connected, so a refusal is what it is here
    // whatever this computer's network is doing.
    QtHttpClient client{[] { return false; }};
    // Each test has a fixture of its own and so a new server. Without a script its answer counts
    // as success, which the exact body test relies on.
    HttpsServer server;
};

TEST_F(UsageSenderOverHttpsTest, TheServerReceivesTheExactCompactBody)
{
    const UsageSender::Result result = sendAndWait(client, server.url());
    ASSERT_TRUE(result.has_value()) << UsageSender::description(result.error()).toStdString();

    ASSERT_EQ(server.requests().size(), 1u);
    const HttpsServer::Request& request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/usage");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // The counts come in the store's order, which is no promise of the format.
    EXPECT_EQ(request.body.toStdString(),
              R"({"app":"vantora","install":"3f2b8c1e-9a4d-4e6f-8b7a-1c2d3e4f5a6b","version":"1.0.0","build":"7",)"
              R"("os":"6.1","day":"2024-05-01","counts":{"identify_hotkey":1,"menu_open":3}})");
}

TEST_F(UsageSenderOverHttpsTest, OnlyStatus200IsSuccessAndEveryOtherAnswerIsAnHttpFailure)
{
    // The first 80 bytes are 18 of text and white space, 10 spaces and 52 letters. They collapse
    // to 67 characters, and nothing after them shows up, which proves that the cut is made before
    // white space is collapsed; the other order would let some of the later text in.
    const QByteArray longBody = QByteArray("  quota\t\t\nexceeded") + QByteArray(10, ' ') + QByteArray(52, 'a')
        + QByteArray(" this part is past the eightieth byte ") + QByteArray(82, 'z');
    ASSERT_EQ(longBody.size(), 200);
    const struct
    {
        const char* label;
        Answer answer;
        std::optional<qint64> failedStatus; // none: accepted
        QString body;
        QString description;
    } cases[] = {
        {"200, empty", Answer::http(200), std::nullopt, {}, {}},
        {"200 with a body", Answer::http(200, "thanks"), std::nullopt, {}, {}},
        {"201", Answer::http(201, "created"), 201, QStringLiteral("created"), QStringLiteral("HTTP 201 created")},
        {"204", Answer::http(204), 204, QString(), QStringLiteral("HTTP 204 ")},
        {"400 with 200 bytes", Answer::http(400, longBody), 400,
         QStringLiteral("quota exceeded ") + QString(52, u'a'),
         QStringLiteral("HTTP 400 quota exceeded ") + QString(52, u'a')},
        {"503 cut in a character", Answer::http(503, QByteArray(78, 'b') + "\xE2\x82\xAC"), 503,
         QString(78, u'b') + QChar(0xFFFD), QStringLiteral("HTTP 503 ") + QString(78, u'b') + QChar(0xFFFD)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Scripted anew for each case, just before its one request.
        server.script({c.answer});
        const UsageSender::Result result = sendAndWait(client, server.url());
        // Accepted cases leave the loop here, since there is no error to look into.
        if (!c.failedStatus) {
            EXPECT_TRUE(result.has_value()) << UsageSender::description(result.error()).toStdString();
            continue;
        }
        ASSERT_FALSE(result.has_value());
        const auto* failure = std::get_if<UsageSender::HTTPFailure>(&result.error());
        ASSERT_NE(failure, nullptr) << UsageSender::description(result.error()).toStdString();
        EXPECT_EQ(failure->status, *c.failedStatus);
        EXPECT_EQ(failure->body, c.body);
        // The description is the status, a space and the cleaned body, so an empty body leaves a
        // trailing space, as in the 204 case.
        EXPECT_EQ(failure->description(), c.description);
        EXPECT_EQ(UsageSender::description(result.error()), c.description);
    }
}

TEST_F(UsageSenderOverHttpsTest, ASilentServerRunsIntoTheTimeOutAndARefusalIsAFailureNotOffline)
{
    server.script({Answer::silent()});
    // The first limit has to end this wait. The second, 20 seconds, lies beyond the 15 the helper
    // waits, so a time-out that came only from it would fail the test.
    const UsageSender::Result silent = sendAndWait(client, server.url(), {300ms, 20s});
    ASSERT_FALSE(silent.has_value());
    const auto* timedOut = std::get_if<TransportError>(&silent.error());
    ASSERT_NE(timedOut, nullptr);
    EXPECT_EQ(timedOut->kind, TransportError::Kind::timedOut);

    // Nothing listens on this port, so the connection is refused at once. The fixture's client
    // reports the machine as connected, hence the kind is other and not offline.
    const QUrl nobody(QStringLiteral("https://127.0.0.1:%1/api/usage").arg(HttpsServer::unusedPort()));
    const UsageSender::Result refused = sendAndWait(client, nobody);
    ASSERT_FALSE(refused.has_value());
    const auto* other = std::get_if<TransportError>(&refused.error());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->kind, TransportError::Kind::other);
    EXPECT_EQ(UsageSender::description(refused.error()), QStringLiteral("Connection refused"));
}

TEST_F(UsageSenderOverHttpsTest, OfflineFromTheClientReachesTheCallerAsOffline)
{
    // The same kind of unreachable address as in the refusal test, but this client is told that
    // the machine is offline. That answer alone turns the failure from other into offline.
    QtHttpClient offlineClient([] { return true; });
    const QUrl nobody(QStringLiteral("https://127.0.0.1:%1/api/usage").arg(HttpsServer::unusedPort()));
    const UsageSender::Result result = sendAndWait(offlineClient, nobody);
    ASSERT_FALSE(result.has_value());
    const auto* transport = std::get_if<TransportError>(&result.error());
    ASSERT_NE(transport, nullptr);
    EXPECT_EQ(transport->kind, TransportError::Kind::offline);
}

} // namespace
} // namespace vantora
