/*
 * Exercises an HTTPS client against a scripted local server: what is sent, what comes back, how
 * failures are sorted and when the callback runs. A test queues answers with script(), passes a
 * request through exchange(), which spins the event loop until the callback has run, and then
 * compares the result with the requests the server recorded. Any HTTP status counts as a result,
 * 404 and 500 included; only an exchange that fails as such gives a TransportError. The fixture's
 * disconnected flag stands for the system's view of the network, which decides between "offline"
 * and the other kinds. The last test needs a real absence of network and skips itself elsewhere.
 */
#include "platform/QtHttpClient.h"

#include "base/BuildSettings.h"
#include "support/HttpsServer.h"

#include <QSslCertificate>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace vantora {
namespace {

using test::HttpsServer;
using Answer = HttpsServer::Answer;
using namespace std::chrono_literals;

// Runs one exchange to its end on this thread's event loop and checks that
// the client answers exactly once, and never before send() has returned.
HttpResult exchange(HttpClient& client, const HttpRequest& request)
{
    // Stays empty until the callback runs, so "no answer yet" is distinct from an answer that
    // holds an error.
    std::optional<HttpResult> result;
    int calls = 0;
    client.send(request, [&](HttpResult r) {
        ++calls;
        result.emplace(std::move(r));
    });
    EXPECT_EQ(calls, 0) << "answered inside send()";
    // Waiting runs the event loop, without which the client makes no progress. The 15 s limit
    // turns a hung exchange into a test failure instead of a blocked run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 15000)) << "no answer";
    // Keeps the loop running a little longer, so that a second callback would still be counted by
    // the next check.
    QTest::qWait(20);
    EXPECT_EQ(calls, 1);
    // Without an answer a default error is returned, so callers can test has_value() as usual and
    // never read an empty optional.
    return result ? *std::move(result) : HttpResult(unexpected(TransportError{}));
}

// GoogleTest builds a new fixture for each test, so queued answers and recorded requests do not
// carry over from one test to the next.
class QtHttpClientTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp() also keeps the test body from running, so the bodies can count on a
        // server being there.
        if (!HttpsServer::available())
            GTEST_SKIP() << HttpsServer::unavailableReason().toStdString();
        ASSERT_TRUE(server.isListening());
    }

    // The client's lambda reads this through the fixture each time it is called, so a test can
    // flip it between exchanges without building another client.
    bool disconnected = false;
    QtHttpClient client{[this] { return disconnected; }};
    HttpsServer server;
};

TEST_F(QtHttpClientTest, TheTestCaIsTrustedBesideTheSystemAuthoritiesNeverInsteadOfThem)
{
    // The test has a meaning only in a build that names an additional CA file, so an unset one is
    // a failure here and not a silent pass.
    ASSERT_STRNE(BuildSettings::extraCaFile, "");
    const QList<QSslCertificate> testCa = QSslCertificate::fromPath(QString::fromUtf8(BuildSettings::extraCaFile));
    ASSERT_EQ(testCa.size(), 1);
    const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
    const QList<QSslCertificate> trusted = client.tlsConfiguration().caCertificates();
    EXPECT_TRUE(trusted.contains(testCa[0]));
    // The count and the loop below belong together: with n system authorities there must be
    // exactly n + 1, which rules out both a replaced list and further unexpected additions.
    EXPECT_EQ(trusted.size(), system.size() + 1);
    for (const QSslCertificate& authority : system)
        EXPECT_TRUE(trusted.contains(authority)) << authority.subjectDisplayName().toStdString();
    // Trusting one more authority must not be achieved by relaxing verification.
    EXPECT_EQ(client.tlsConfiguration().peerVerifyMode(), QSslSocket::VerifyPeer);
}

TEST_F(QtHttpClientTest, SendsMethodHeadersAndBodyAndGivesBackStatusAndBody)
{
    // The answers are used up in order, one per request: the POST gets the 200 and the GET the
    // 404.
    server.script({HttpsServer::Answer::http(200, "fine"), HttpsServer::Answer::http(404, "no such thing")});

    HttpRequest post;
    post.method = "POST";
    post.url = server.url(QStringLiteral("/api/usage"));
    post.headers = {{"Content-Type", "application/json"}};
    post.body = R"({"a":1})";
    const HttpResult posted = exchange(client, post);
    ASSERT_TRUE(posted.has_value()) << posted.error().description.toStdString();
    EXPECT_EQ(posted->status, 200);
    EXPECT_EQ(posted->body, "fine");

    HttpRequest get;
    // The method is left at its default, which the check of the second recorded request expects to
    // be GET.
    get.url = server.url(QStringLiteral("/feed.json?x=1"));
    const HttpResult got = exchange(client, get);
    ASSERT_TRUE(got.has_value()) << got.error().description.toStdString();
    EXPECT_EQ(got->status, 404);
    EXPECT_EQ(got->body, "no such thing");

    // An ASSERT, since the code below indexes both entries and would read out of bounds with
    // fewer.
    ASSERT_EQ(server.requests().size(), 2u);
    for (const HttpsServer::Request& request : server.requests())
        EXPECT_EQ(request.header("User-Agent"), QByteArray("Vantora/") + BuildSettings::version);
    const HttpsServer::Request& first = server.requests()[0];
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.target, "/api/usage");
    EXPECT_EQ(first.header("Content-Type"), "application/json");
    EXPECT_EQ(first.body, R"({"a":1})");
    EXPECT_EQ(server.requests()[1].method, "GET");
    EXPECT_EQ(server.requests()[1].target, "/feed.json?x=1");
    EXPECT_TRUE(server.requests()[1].body.isEmpty());
}

TEST_F(QtHttpClientTest, TheAnswersBodyIsCutAtTheCapAndTheExchangeStillSucceeds)
{
    // Far beyond the cap of 100 set below: of 300000 bytes only the first 100 may come back, still
    // with status 200 and no error.
    const QByteArray big(300000, 'x');
    server.script({HttpsServer::Answer::http(200, big), HttpsServer::Answer::http(500, big.left(10))});
    HttpRequest request;
    request.url = server.url();
    request.maxBodyBytes = 100;

    const HttpResult capped = exchange(client, request);
    ASSERT_TRUE(capped.has_value()) << capped.error().description.toStdString();
    EXPECT_EQ(capped->status, 200);
    EXPECT_EQ(capped->body, big.left(100));

    // The same client and request again: an answer cut short must not spoil the next exchange, and
    // a body of 10 bytes, under the cap, arrives whole.
    const HttpResult small = exchange(client, request);
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->status, 500);
    EXPECT_EQ(small->body, big.left(10));
}

TEST_F(QtHttpClientTest, TransportFailuresAreSortedByKindWithReadableDescriptions)
{
    using Kind = TransportError::Kind;
    const QUrl nobodyThere(QStringLiteral("https://127.0.0.1:%1/api/usage").arg(HttpsServer::unusedPort()));
    const Answer redirect = Answer::http(302).with("Location", "/elsewhere");
    const struct
    {
        const char* label;
        QByteArray method;
        std::vector<Answer> answers; // none: nothing listens
        bool systemDisconnected;
        // How many requests the server must have recorded by the end, which shows whether the
        // client repeated a request or followed a redirect.
        size_t requests;
        Kind kind;
        const char* description; // empty: any non-empty text
        // Far above the 300 ms timeout given to each request, so the deadline decides only in the
        // cases that lower it to 500 ms. The timeout measures silence, and the two limits are told
        // apart by their descriptions: a silent server gives "timed out", a trickling one "longer
        // than 0.5 s".
        std::chrono::milliseconds deadline = 20s;
    } cases[] = {
        {"refused", "POST", {}, false, 0, Kind::other, "Connection refused"},
        {"refused while the system has no network", "POST", {}, true, 0, Kind::offline,
         "The computer is not connected to a network."},
        {"silent server", "POST", {Answer::silent()}, false, 1, Kind::timedOut, "The request timed out."},
        {"silent server, no network", "POST", {Answer::silent()}, true, 1, Kind::offline, ""},
        // Qt would send a POST again on a fresh connection; it goes out once.
        {"closed without an answer", "POST", {Answer::close(), Answer::close()}, false, 1, Kind::other,
         "The connection closed without an HTTP answer."},
        {"not HTTP", "POST", {Answer::raw("SSH-2.0-OpenSSH_9.2\r\n\r\n"), Answer::http(200)}, false, 1, Kind::other,
         "The connection closed without an HTTP answer."},
        {"trickling past the deadline", "POST", {Answer::trickle("HTTP/1.1 200 OK\r\nContent-Length: 999999\r\n\r\n", 50ms)},
         false, 1, Kind::timedOut, "The server took longer than 0.5 s to answer.", 500ms},
        // The redirect's status is no answer of the address it leads to.
        {"redirected to where nothing listens", "GET",
         {Answer::http(302).with("Location", nobodyThere.toString().toUtf8())}, false, 1, Kind::other,
         "Connection refused"},
        // Qt 6.4 forgets the silence time-out on a redirect; the deadline
        // still ends the exchange.
        {"silent after a redirect", "GET", {redirect, Answer::silent()}, false, 2, Kind::timedOut,
         "The server took longer than 0.5 s to answer.", 500ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        disconnected = c.systemDisconnected;
        // A new server for each case, so the request count starts at zero and no unused answer is
        // left over from the case before.
        HttpsServer answering;
        HttpRequest request;
        request.method = c.method;
        request.body = c.method == "POST" ? "{}" : "";
        request.timeout = 300ms;
        request.deadline = c.deadline;
        // The default target; it is replaced below only when the case has answers to script.
        // Otherwise the server is never contacted and its count stays 0.
        request.url = nobodyThere;
        if (!c.answers.empty()) {
            answering.script(c.answers);
            request.url = answering.url();
        }
        const HttpResult result = exchange(client, request);
        // The message is evaluated only if the check fails, that is, when there is a value, so
        // reading the status here is valid.
        ASSERT_FALSE(result.has_value()) << "status " << result->status;
        EXPECT_EQ(result.error().kind, c.kind) << result.error().description.toStdString();
        // Tests the first character: an empty description in the table means that the wording is
        // left open but some text must be present.
        if (*c.description)
            EXPECT_EQ(result.error().description.toStdString(), c.description);
        else
            EXPECT_FALSE(result.error().description.isEmpty());
        EXPECT_EQ(answering.requests().size(), c.requests);
    }
}

TEST_F(QtHttpClientTest, OnlyGetAndHeadFollowRedirectsAndAnyOtherMethodTakesTheRedirectAsItsAnswer)
{
    // A 307 asks for the same method and body at the new address, so following it with a POST
    // would send the body a second time. GET must therefore record two requests and end with the
    // 200, while POST records one and returns the 307 with its own body.
    for (const QByteArray method : {"GET", "POST"}) {
        SCOPED_TRACE(method.toStdString());
        HttpsServer answering;
        answering.script({Answer::http(307, "moved").with("Location", "/elsewhere"), Answer::http(200, "here")});
        HttpRequest request;
        request.method = method;
        request.url = answering.url();
        const HttpResult result = exchange(client, request);
        ASSERT_TRUE(result.has_value()) << result.error().description.toStdString();
        if (method == "GET") {
            EXPECT_EQ(result->status, 200);
            EXPECT_EQ(result->body, "here");
            ASSERT_EQ(answering.requests().size(), 2u);
            EXPECT_EQ(answering.requests()[1].target, "/elsewhere");
        } else {
            EXPECT_EQ(result->status, 307);
            EXPECT_EQ(result->body, "moved");
            EXPECT_EQ(answering.requests().size(), 1u);
        }
    }
}

TEST_F(QtHttpClientTest, AServerOutsideTheTrustedAuthoritiesIsRefusedBeforeAnyRequestIsSent)
{
    // Presents a certificate from outside the trusted set, unlike the fixture's server, so the TLS
    // handshake has to fail.
    HttpsServer rogue(HttpsServer::Certificate::rogue);
    ASSERT_TRUE(rogue.isListening());
    HttpRequest request;
    request.method = "POST";
    request.url = rogue.url();
    request.body = "secret";

    const HttpResult result = exchange(client, request);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, TransportError::Kind::other);
    // Either word will do, so the test does not depend on the exact text of the TLS error.
    EXPECT_TRUE(result.error().description.contains(QStringLiteral("SSL"), Qt::CaseInsensitive)
                || result.error().description.contains(QStringLiteral("certificate"), Qt::CaseInsensitive))
        << result.error().description.toStdString();
    // The refusal must come before the request goes out: neither headers nor body may have reached
    // the server.
    EXPECT_TRUE(rogue.requests().empty());
}

TEST_F(QtHttpClientTest, OnlyHttpsAddressesAreFetched)
{
    // Plain http, a local file and a relative address without a scheme. Qt's network classes can
    // read file: addresses too, so the client has to check the scheme itself.
    for (const QString& url : {QStringLiteral("http://localhost:%1/api/usage").arg(server.port()),
                               QStringLiteral("file:///etc/hostname"), QStringLiteral("api/usage")}) {
        SCOPED_TRACE(url.toStdString());
        HttpRequest request;
        request.url = QUrl(url);
        // Even a request refused for its address alone must be answered later and not inside
        // send(), which exchange() checks.
        const HttpResult result = exchange(client, request);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, TransportError::Kind::other);
        EXPECT_TRUE(result.error().description.startsWith(QStringLiteral("Only https addresses are allowed")));
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(QtHttpClientTest, AClientDestroyedMidExchangeNeverCallsBack)
{
    server.script({Answer::silent()});
    // Declared outside the inner block, so it outlives the client and can still be checked after
    // the client is gone.
    int calls = 0;
    {
        QtHttpClient shortLived([] { return false; });
        HttpRequest request;
        request.url = server.url();
        shortLived.send(request, [&](HttpResult) { ++calls; });
        // Destroying the client before the request arrived would test only a cancelled connection.
        // Once the server has recorded it, the silent answer keeps the exchange open.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().empty(); }, 15000));
    }
    // Gives a callback that was already queued the chance to run and be counted.
    QTest::qWait(50);
    EXPECT_EQ(calls, 0);
}

// ctest runs this inside a network namespace of its own (platform/without-network.sh):
// no interface is up, so nothing leaves the machine, and the system's own
// reachability says Disconnected. There a failed connection is "offline".
TEST(QtHttpClientWithoutNetworkTest, FailedConnectionsAreOfflineWhenTheSystemHasNoNetwork)
{
    if (qEnvironmentVariable("VANTORA_TEST_WITHOUT_NETWORK") != QLatin1String("1"))
        GTEST_SKIP() << "runs from ctest in a network namespace without network";
    // Never a request to a real host from a machine that has a network.
    ASSERT_TRUE(QtHttpClient::systemDisconnected()()) << "the system reports a network";
    QtHttpClient client; // the system's reachability
    // One address is refused or unreachable on the loopback, the other has a host name; both
    // failures must be reported as offline.
    const QUrl urls[] = {
        QUrl(QStringLiteral("https://127.0.0.1:%1/api/usage").arg(HttpsServer::unusedPort())),
        QUrl(QStringLiteral("https://") + BuildSettings::reportHost() + QStringLiteral("/api/usage")),
    };
    for (const QUrl& url : urls) {
        SCOPED_TRACE(url.toString().toStdString());
        HttpRequest request;
        request.method = "POST";
        request.url = url;
        request.timeout = 5s;
        // Keeps whatever is printed during the exchange out of the test log. The capture must be
        // ended before the next round, since GoogleTest allows only one at a time.
        testing::internal::CaptureStderr();
        const HttpResult result = exchange(client, request);
        testing::internal::GetCapturedStderr();
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, TransportError::Kind::offline) << result.error().description.toStdString();
    }
}

} // namespace
} // namespace vantora
