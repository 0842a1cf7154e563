/*
 * Runs one reporting cycle per row against an HTTPS server scripted to misbehave, and compares
 * what reached the server, what the settings file kept and what was logged. A row gives the
 * server's answers and the expected result; the loop stores one completed day, starts a fresh
 * server, client and reporter, waits for the cycle to end and then works out the day's fate from
 * the file and the last error. The settings are shared between rows, so they are reset first, and
 * they must be flushed before the file is read.
 */
#include "usage/UsageReporter.h"

#include "base/BuildSettings.h"
#include "FixedClock.h"
#include "platform/QtHttpClient.h"
#include "support/FreshDefaults.h"
#include "support/HttpsServer.h"
#include "usage/UsageConsent.h"
#include "usage/UsageStore.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace vantora {
namespace {

using test::HttpsServer;
using Answer = HttpsServer::Answer;
using namespace std::chrono_literals;

const QString day = QStringLiteral("2024-05-30");
// Stands in the expected text where the server's answer had a control character such as NUL or
// escape.
const QString fffd(QChar(0xFFFD));

enum class Fate { sent, stays, dropped };

const char* name(Fate fate)
{
    switch (fate) {
    case Fate::sent: return "sent";
    case Fate::stays: return "stays";
    case Fate::dropped: return "dropped";
    }
    return "?";
}

// Reads the JSON file itself instead of asking the settings object, whose memory could differ from
// the disk. A file that cannot be opened, or that holds no such object, counts as not stored.
bool storedInFile(const QString& day)
{
    QFile file(test::defaults().filePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject counts = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("usageCounts")).toObject();
    return counts.contains(day);
}

// The length is only what the header promises: a row may pass 100 and then send 10 bytes, which
// leaves the client waiting for the rest.
QByteArray head(int status, qint64 length)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: text/plain\r\nContent-Length: "
        + QByteArray::number(length) + "\r\n\r\n";
}

// Servers that misbehave, each against the real sender and reporter over
// HTTPS with one completed day stored: how many copies of the report reach
// the server, what the settings file holds of the day afterwards, and the text the menu and the log show.
TEST(UsageReportFaultTest, EachFaultOfTheServerEndsInOnePostAndAnHonestOutcome)
{
    if (!HttpsServer::available())
        GTEST_SKIP() << HttpsServer::unavailableReason().toStdString();
    const DayClock clock = fixedClock("Europe/Berlin", "2024-05-31T08:00:00Z");
    const QString failed = QStringLiteral("Usage report failed: ");
    const QString refused = QStringLiteral("Usage report for 2024-05-30 refused and dropped: ");
    const QString closed = failed + QStringLiteral("The connection closed without an HTTP answer.");
    // 2 << 20 is 2,097,152 repeats of 5 bytes, so 10,485,760 bytes in all. The expected text keeps
    // 16 repeats, 80 characters, and loses the last space to trimming: 79 remain.
    const QByteArray tenMegabytes = QByteArray("busy ").repeated(2 << 20);

    const struct
    {
        const char* label;
        std::vector<Answer> answers; // the first goes to the report, the rest to copies of it
        // Scripted answers beyond this number are bait: a client that sent the report again or
        // followed the 307 would get its 200 and raise the count.
        size_t posts;
        Fate fate;
        QString text; // lastError, and the log line after "Vantora: "; empty when sent
        HttpsServer::Certificate certificate = HttpsServer::Certificate::trusted;
        // The trickling row shortens this to 1 s, well within the 15 s the loop waits; its header
        // promises 1 << 20 bytes, 1,048,576, which keeps the answer open.
        std::chrono::milliseconds deadline = UsageSender::limits.deadline;
    } cases[] = {
        {"hang-up after the request", {Answer::close(), Answer::close(), Answer::close(), Answer::close()}, 1,
         Fate::stays, closed},
        {"half a status line, then 200 to a copy", {Answer::raw("HTTP/1.1 20"), Answer::http(200)}, 1, Fate::stays,
         closed},
        {"reset in the body of a 503", {Answer::reset(head(503, 100) + "try again ")}, 1, Fate::stays,
         failed + QStringLiteral("HTTP 503 try again")},
        // The server took the report and said so; the lost rest of its body
        // changes nothing about that.
        {"reset in the body of a 200", {Answer::reset(head(200, 100) + "thank")}, 1, Fate::sent, {}},
        {"407 with a proxy challenge",
         {Answer::http(407, "log in\r\nfirst").with("Proxy-Authenticate", "Basic realm=\"usage\""), Answer::http(200)}, 1,
         Fate::dropped, refused + QStringLiteral("HTTP 407 log in first")},
        {"302 without Location", {Answer::http(302, "moved"), Answer::http(200)}, 1, Fate::stays,
         failed + QStringLiteral("HTTP 302 moved")},
        {"307 to another path", {Answer::http(307, "over there").with("Location", "/api/usage2"), Answer::http(200)}, 1,
         Fate::stays, failed + QStringLiteral("HTTP 307 over there")},
        {"a trickling body", {Answer::trickle(head(200, 1 << 20), 100ms)}, 1, Fate::stays,
         failed + QStringLiteral("The server took longer than 1 s to answer."), HttpsServer::Certificate::trusted, 1s},
        {"a 10 MB body", {Answer::http(503, tenMegabytes)}, 1, Fate::stays,
         failed + QStringLiteral("HTTP 503 ") + QStringLiteral("busy ").repeated(16).trimmed()},
        {"NUL and escape in the body", {Answer::http(400, QByteArray("bad\0day\x1b[2J", 11))}, 1, Fate::dropped,
         refused + QStringLiteral("HTTP 400 bad") + fffd + QStringLiteral("day") + fffd + QStringLiteral("[2J")},
        {"wrong certificate", {}, 0, Fate::stays,
         failed + QStringLiteral("SSL handshake failed: The certificate is self-signed, and untrusted"),
         HttpsServer::Certificate::rogue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        test::freshDefaults();
        UsageConsent::set(test::defaults(), UsageConsent::yes);
        // The clock reads 10:00 on 31 May in Berlin, so 30 May is over and due for sending.
        UsageStore::increment(test::defaults(), QStringLiteral("identify_menu"), day, clock);
        HttpsServer server(c.certificate);
        ASSERT_TRUE(server.isListening());
        server.script(c.answers);
        QtHttpClient client([] { return false; });
        UsageReporter reporter(client, test::defaults(), clock,
                               {server.url(), {UsageSender::limits.silence, c.deadline}, AppVersion::info()});

        std::optional<CycleOutcome> outcome;
        testing::internal::CaptureStderr();
        reporter.cycle([&](CycleOutcome o) { outcome = o; });
        // A failed EXPECT goes on, so the capture is still ended below; leaving here with stderr
        // captured would make the next CaptureStderr abort.
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 15000)) << "the cycle stayed open";
        const QStringList log = QString::fromStdString(testing::internal::GetCapturedStderr())
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);

        EXPECT_EQ(outcome, CycleOutcome::done);
        EXPECT_EQ(server.requests().size(), c.posts);
        for (const HttpsServer::Request& post : server.requests())
            EXPECT_EQ(post.header("User-Agent"), QByteArray("Vantora/") + BuildSettings::version);
        // What the file holds, as the next start would find it.
        ASSERT_TRUE(test::defaults().flush());
        const bool stored = storedInFile(day);
        // A day gone from the file has two meanings, told apart by the last error: with one the
        // server refused the day, without one it was accepted. The reporter is new in each row, so
        // the error cannot come from an earlier one.
        const Fate fate = stored ? Fate::stays : reporter.lastError() ? Fate::dropped : Fate::sent;
        EXPECT_STREQ(name(fate), name(c.fate));
        const std::string lastError = reporter.lastError().value_or(QStringLiteral("(none)")).toStdString();
        const std::string logged = log.join(u'\n').toStdString();
        if (c.fate == Fate::sent) {
            EXPECT_EQ(lastError, "(none)");
            EXPECT_EQ(logged, "Vantora: usage report sent for 2024-05-30.");
        } else if (c.certificate == HttpsServer::Certificate::rogue) {
            // Qt may name more than one fault of the certificate.
            EXPECT_TRUE(QString::fromStdString(lastError).startsWith(c.text)) << lastError;
            EXPECT_EQ(logged, "Vantora: " + lastError);
        } else {
            EXPECT_EQ(lastError, c.text.toStdString());
            EXPECT_EQ(logged, "Vantora: " + c.text.toStdString());
        }
    }
}

} // namespace
} // namespace vantora
