#pragma once

#include "base/Expected.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <utility>

namespace vantora {

// One HTTPS exchange: a request out, a status and a body back, or a transport
// error. Certificates are always verified; nothing can switch that off.
//
// GET and HEAD may be repeated and redirected as the HTTP stack sees fit. Any
// other method goes out at most once and is never redirected: a connection
// lost before the answer is a failure, and a 3xx is an answer like any other.
//
// Once a status has arrived, that status is the answer, also when the
// connection breaks in the body that follows (the body is what came before
// the break). Only the request's own time limits turn an exchange that had a
// status into a failure.
struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The longest the server may stay silent, while connecting or answering.
    std::chrono::milliseconds timeout{20000};
    // The longest the whole exchange may take, however steadily bytes come: a
    // server that trickles its answer is cut off here.
    std::chrono::milliseconds deadline{60000};
    // The answer's body is cut after this many bytes; the exchange still
    // succeeds. Keeps a hostile server from filling memory.
    qint64 maxBodyBytes = 1 << 20;
};

struct HttpResponse
{
    int status = 0;
    QByteArray body;
};

struct TransportError
{
    enum class Kind {
        offline,          // the machine has no network connection
        timedOut,         // silent for longer than the time-out, or past the deadline
        notHttp,          // an answer came, but not an HTTP one
        other,            // refused, host not found, TLS failure, ...
    };
    Kind kind = Kind::other;
    QString description;
};

using HttpResult = Expected<HttpResponse, TransportError>;

class HttpClient
{
public:
    virtual ~HttpClient() = default;

    // Starts the exchange and returns at once; done runs later on the main
    // thread, exactly once, unless the client is destroyed first.
    virtual void send(const HttpRequest& request, std::function<void(HttpResult)> done) = 0;
};

} // namespace vantora
