#pragma once

#include "platform/Expected.h"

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
struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::chrono::milliseconds timeout{20000};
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
        timedOut,         // no complete answer within the request's time-out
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
