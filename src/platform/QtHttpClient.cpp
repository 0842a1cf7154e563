#include "platform/QtHttpClient.h"

#include "base/BuildSettings.h"
#include "base/Log.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <memory>

namespace vantora {

namespace {

QSslConfiguration makeTlsConfiguration()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString extraCaFile = QString::fromUtf8(BuildSettings::extraCaFile);
    if (extraCaFile.isEmpty())
        return tls;
    const QList<QSslCertificate> extra = QSslCertificate::fromPath(extraCaFile, QSsl::Pem);
    if (extra.isEmpty()) {
        Log::write(QStringLiteral("no certificate in %1; only the system's authorities are trusted.").arg(extraCaFile));
        return tls;
    }
    // Setting any CA list stops Qt from loading the system's on demand, so
    // they are listed explicitly: the extra file adds trust, never replaces it.
    tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
    return tls;
}

// Errors that mean no answer came at all: with the system reporting no
// network, these are "offline" rather than a fault of the server.
bool isConnectionFailure(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::ContentReSendError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

// GET and HEAD change nothing on the server, so the stack may repeat them.
bool goesOutOnce(const HttpRequest& request)
{
    return request.method != "GET" && request.method != "HEAD";
}

// A request body Qt cannot rewind. Qt sends a request again by itself when
// its connection closes before the answer (POST included, up to three more
// times) and on a 307 or 308; it rewinds the body first, and with this one it
// gives up with ContentReSendError instead.
class OneShotBody final : public QIODevice
{
public:
    explicit OneShotBody(QByteArray bytes)
        : bytes_(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return bytes_.size() - offset_ + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (offset_ == bytes_.size())
            return -1;
        const qint64 count = std::min(maxSize, bytes_.size() - offset_);
        std::memcpy(data, bytes_.constData() + offset_, size_t(count));
        offset_ += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 offset_ = 0;
};

QNetworkReply* sendOnce(QNetworkAccessManager& manager, QNetworkRequest out, const HttpRequest& request)
{
    // Without buffering and with its length known, Qt streams the body
    // from the device as it is, so a re-send cannot happen.
    out.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    out.setHeader(QNetworkRequest::ContentLengthHeader, request.body.size());
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A fresh HTTP/1.1 connection of its own: a kept-alive one the server
    // closed meanwhile would fail the request, and HTTP/2 would put it on a
    // shared connection that Qt handles apart from the above.
    out.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    out.setRawHeader("Connection", "close");
    auto body = std::make_unique<OneShotBody>(request.body);
    QNetworkReply* reply = manager.sendCustomRequest(out, request.method, body.get());
    body.release()->setParent(reply);
    return reply;
}

QString seconds(std::chrono::milliseconds duration)
{
    return QString::number(double(duration.count()) / 1000.0);
}

} // namespace

// One exchange in flight.
struct QtHttpClient::Exchange
{
    std::function<void(HttpResult)> done;
    std::chrono::milliseconds deadline{};
    qint64 maxBodyBytes = 0;
    QByteArray body;
    bool capped = false;
    bool pastDeadline = false;
    // A redirect was followed and its target has not answered yet: the
    // status Qt still shows is the redirect's, not an answer.
    bool awaitingRedirect = false;

    void read(QNetworkReply& reply)
    {
        const qint64 room = maxBodyBytes - body.size();
        if (room > 0)
            body += reply.read(room);
    }
};

QtHttpClient::QtHttpClient(Disconnected disconnected, QObject* parent)
    : QObject(parent)
    , disconnected_(std::move(disconnected))
{
    // GET and HEAD follow redirects, but never from HTTPS to plain HTTP.
    manager_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

const QSslConfiguration& QtHttpClient::tlsConfiguration() const
{
    if (!tls_)
        tls_ = makeTlsConfiguration();
    return *tls_;
}

QtHttpClient::~QtHttpClient()
{
    // The manager deletes its replies after this body; none of them may then
    // call back into a half-destroyed client.
    for (QNetworkReply* reply : manager_.findChildren<QNetworkReply*>())
        reply->disconnect(this);
}

QtHttpClient::Disconnected QtHttpClient::systemDisconnected()
{
    return [] {
        // Loaded at the first failed connection, not at start: most runs never
        // need it. The backend reads the state at once, so the answer is current.
        static const bool loaded = [] {
            if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
                return true;
            Log::write(QStringLiteral("no network reachability information; a failed connection never counts as offline."));
            return false;
        }();
        const QNetworkInformation* information = loaded ? QNetworkInformation::instance() : nullptr;
        return information && information->reachability() == QNetworkInformation::Reachability::Disconnected;
    };
}

void QtHttpClient::send(const HttpRequest& request, std::function<void(HttpResult)> done)
{
    // Plain HTTP would carry the request without any certificate check.
    if (request.url.scheme() != QLatin1String("https")) {
        QTimer::singleShot(0, this, [done = std::move(done), url = request.url] {
            done(unexpected(TransportError{
                TransportError::Kind::other,
                QCoreApplication::translate("QtHttpClient", "Only https addresses are allowed, not %1").arg(url.toString())}));
        });
        return;
    }
    QNetworkRequest out(request.url);
    out.setSslConfiguration(tlsConfiguration());
    out.setTransferTimeout(int(request.timeout.count()));
    out.setHeader(QNetworkRequest::UserAgentHeader, QByteArray("Vantora/") + BuildSettings::version);
    for (const auto& [name, value] : request.headers)
        out.setRawHeader(name, value);

    QNetworkReply* reply = goesOutOnce(request) ? sendOnce(manager_, out, request)
                                                : manager_.sendCustomRequest(out, request.method, request.body);
    auto exchange = std::make_shared<Exchange>();
    exchange->done = std::move(done);
    exchange->deadline = request.deadline;
    exchange->maxBodyBytes = request.maxBodyBytes;

    // The transfer time-out only sees silence; this ends a slow trickle too.
    QTimer::singleShot(request.deadline, reply, [reply, exchange] {
        exchange->pastDeadline = true;
        reply->abort();
    });

    connect(reply, &QNetworkReply::redirected, this, [exchange] { exchange->awaitingRedirect = true; });
    connect(reply, &QNetworkReply::metaDataChanged, this, [exchange] { exchange->awaitingRedirect = false; });

    connect(reply, &QNetworkReply::readyRead, this, [reply, exchange] {
        exchange->read(*reply);
        if (reply->bytesAvailable() > 0 && !exchange->capped) {
            exchange->capped = true;
            // Enough: stop the transfer rather than buffer the rest, unless
            // the rest is here already. Qt then finishes the reply by itself,
            // and an abort on top makes it warn.
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            const qint64 received = exchange->body.size() + reply->bytesAvailable();
            if (!length.isValid() || received < length.toLongLong())
                reply->abort();
        }
    });

    connect(reply, &QNetworkReply::finished, this, [this, reply, exchange] {
        reply->deleteLater();
        exchange->done(result(*reply, *exchange));
    });
}

HttpResult QtHttpClient::result(QNetworkReply& reply, Exchange& exchange) const
{
    const QNetworkReply::NetworkError error = reply.error();
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The transfer time-out cancels too, and only it: the cap's own abort is
    // marked as such.
    const bool outOfTime = exchange.pastDeadline || error == QNetworkReply::TimeoutError
        || (error == QNetworkReply::OperationCanceledError && !exchange.capped);

    // Whatever Qt makes of it (a 407 is a proxy error to Qt, a break in the
    // body a closed connection), the status the server sent is its answer.
    if (status.isValid() && !outOfTime && !exchange.awaitingRedirect) {
        if (!exchange.capped)
            exchange.read(reply);
        return HttpResponse{status.toInt(), std::move(exchange.body)};
    }

    using Kind = TransportError::Kind;
    if (isConnectionFailure(error) && disconnected_ && disconnected_())
        return unexpected(TransportError{Kind::offline,
                                         QCoreApplication::translate("QtHttpClient", "The computer is not connected to a network.")});
    if (exchange.pastDeadline)
        return unexpected(TransportError{
            Kind::timedOut,
            QCoreApplication::translate("QtHttpClient", "The server took longer than %1 s to answer.")
                .arg(seconds(exchange.deadline))});
    if (outOfTime)
        return unexpected(TransportError{Kind::timedOut, QCoreApplication::translate("QtHttpClient", "The request timed out.")});
    if (error == QNetworkReply::ContentReSendError)
        return unexpected(TransportError{Kind::other,
                                         QCoreApplication::translate("QtHttpClient", "The connection closed without an HTTP answer.")});
    if (error == QNetworkReply::ProtocolFailure || (error == QNetworkReply::NoError && !status.isValid()))
        return unexpected(TransportError{Kind::notHttp, QCoreApplication::translate("QtHttpClient", "The server's answer was not HTTP.")});
    return unexpected(TransportError{Kind::other, reply.errorString()});
}

} // namespace vantora
