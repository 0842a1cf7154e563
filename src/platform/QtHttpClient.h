#pragma once

#include "platform/HttpClient.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QSslConfiguration>

#include <functional>
#include <optional>

class QNetworkReply;

namespace vantora {

// HttpClient over Qt's network stack, on the main thread's event loop. Trusts
// the system's CAs and, in test builds, the one certificate file named by the
// build setting VANTORA_EXTRA_CA_FILE; peer verification is always on.
class QtHttpClient final : public QObject, public HttpClient
{
public:
    // True while the system says it has no network at all. Asked only after a
    // connection failed, to tell "offline" from every other failure.
    using Disconnected = std::function<bool()>;

    explicit QtHttpClient(Disconnected disconnected = systemDisconnected(), QObject* parent = nullptr);
    ~QtHttpClient() override;

    void send(const HttpRequest& request, std::function<void(HttpResult)> done) override;

    // What every request is verified with; made at the first request, as
    // listing the system's authorities takes a while and most runs send late.
    const QSslConfiguration& tlsConfiguration() const;

    // The system's reachability, from the first backend that offers it. Without
    // one (logged once) the machine never counts as disconnected.
    static Disconnected systemDisconnected();

private:
    struct Exchange;
    HttpResult result(QNetworkReply& reply, Exchange& exchange) const;

    QNetworkAccessManager manager_;
    mutable std::optional<QSslConfiguration> tls_;
    Disconnected disconnected_;
};

} // namespace vantora
