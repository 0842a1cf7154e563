#pragma once

#include "platform/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <variant>

namespace vantora {

struct UsagePayload;

// Posts one report and judges the answer. Keeps nothing between calls and
// never retries: the reporting cycle decides what a failure means.
namespace UsageSender {

// An HTTP answer other than 200.
struct HTTPFailure
{
    qint64 status = 0;
    // A cleaned prefix of the answer's body, see cleanedBody().
    QString body;

    // "HTTP " + status + " " + body, so an empty body leaves a trailing space.
    QString description() const;
};

using Error = std::variant<TransportError, HTTPFailure>;
using Result = Expected<void, Error>;

QString description(const Error& error);

// How long a report may take: the longest silence of the server, and the
// whole exchange however steadily the server trickles.
struct Limits
{
    std::chrono::milliseconds silence;
    std::chrono::milliseconds deadline;
};
inline constexpr Limits limits{std::chrono::seconds(20), std::chrono::seconds(60)};

// https://<report host>/api/usage, made once.
const QUrl& endpoint();

// Starts the POST and returns at once; done runs later on the main thread.
// Only status 200 is success. A transport error is passed on as the client
// gave it, offline included. The client sends the report once at most: an
// answer lost on the way is a transport error, never a second copy.
void send(HttpClient& client, const UsagePayload& payload, std::function<void(Result)> done,
          const QUrl& to = endpoint(), Limits within = limits);

// The body text of a failure: at most the first 80 bytes, decoded as UTF-8
// with each invalid or cut-off sequence as one U+FFFD, white space and line
// breaks collapsed to single spaces and trimmed, and every other control
// character as one U+FFFD.
QString cleanedBody(const QByteArray& body);

} // namespace UsageSender

} // namespace vantora
