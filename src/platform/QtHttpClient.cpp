#include "platform/QtHttpClient.h"

#include "app/BuildSettings.h"
#include "platform/Log.h"

#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QTimer>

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

// Qt reports most non-2xx statuses as errors too; these are still complete
// HTTP answers and go back to the caller as such.
bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || error == QNetworkReply::ProtocolInvalidOperationError
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

// One exchange in flight.
struct Exchange
{
    std::function<void(HttpResult)> done;
    qint64 maxBodyBytes = 0;
    QByteArray body;
    bool capped = false;
};

} // namespace

QtHttpClient::QtHttpClient(Disconnected disconnected, QObject* parent)
    : QObject(parent)
    , disconnected_(std::move(disconnected))
{
    // Redirects are followed, but never from HTTPS to plain HTTP.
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
            done(unexpected(TransportError{TransportError::Kind::other,
                                           QStringLiteral("Only https addresses are allowed, not ") + url.toString()}));
        });
        return;
    }
    QNetworkRequest out(request.url);
    out.setSslConfiguration(tlsConfiguration());
    out.setTransferTimeout(int(request.timeout.count()));
    for (const auto& [name, value] : request.headers)
        out.setRawHeader(name, value);

    QNetworkReply* reply = manager_.sendCustomRequest(out, request.method, request.body);
    auto exchange = std::make_shared<Exchange>();
    exchange->done = std::move(done);
    exchange->maxBodyBytes = request.maxBodyBytes;

    connect(reply, &QNetworkReply::readyRead, this, [reply, exchange] {
        const qint64 room = exchange->maxBodyBytes - exchange->body.size();
        if (room > 0)
            exchange->body += reply->read(room);
        if (reply->bytesAvailable() > 0 && !exchange->capped) {
            // Enough: stop the transfer rather than buffer the rest.
            exchange->capped = true;
            reply->abort();
        }
    });

    connect(reply, &QNetworkReply::finished, this, [this, reply, exchange] {
        reply->deleteLater();
        const QNetworkReply::NetworkError error = reply->error();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);

        if (status.isValid() && (error == QNetworkReply::NoError || exchange->capped || isHttpStatusError(error))) {
            if (!exchange->capped) {
                const qint64 room = exchange->maxBodyBytes - exchange->body.size();
                if (room > 0)
                    exchange->body += reply->read(room);
            }
            exchange->done(HttpResponse{status.toInt(), std::move(exchange->body)});
            return;
        }

        TransportError failure;
        if (isConnectionFailure(error) && disconnected_ && disconnected_()) {
            failure = {TransportError::Kind::offline, QStringLiteral("The computer is not connected to a network.")};
        } else if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
            // Only the transfer time-out cancels a request here.
            failure = {TransportError::Kind::timedOut, QStringLiteral("The request timed out.")};
        } else if (error == QNetworkReply::ProtocolFailure || (error == QNetworkReply::NoError && !status.isValid())) {
            failure = {TransportError::Kind::notHttp, QStringLiteral("The server's answer was not HTTP.")};
        } else {
            failure = {TransportError::Kind::other, reply->errorString()};
        }
        exchange->done(unexpected(std::move(failure)));
    });
}

} // namespace vantora
