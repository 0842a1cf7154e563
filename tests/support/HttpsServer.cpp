/*
 * Plays scripted HTTPS answers to a client under test, at most one request per connection. The
 * constructor loads a certificate and listens; accept() takes the queued sockets, read() gathers
 * bytes until a whole request is in, and respond() picks the answer and plays it. Accepting and
 * answering run in signal handlers, so nothing moves unless the test's event loop runs.
 * Connections are kept until the server is destroyed, which keeps the pointers held by those
 * handlers valid. A script has to be set before the request it is meant for has arrived in full.
 */
#include "support/HttpsServer.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <sys/socket.h>

namespace vantora::test {

namespace {

QString pkiDir()
{
#ifdef VANTORA_TEST_PKI_DIR
    return QStringLiteral(VANTORA_TEST_PKI_DIR);
#else
    return {};
#endif
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The phrase is only for the status line; a code not listed still gets one, so 403 goes out as
// "403 Status".
QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

// The socket is a QObject child of the server, not owned here. The buffer collects whatever has
// arrived so far, since a request may come in several pieces.
struct HttpsServer::Connection
{
    QSslSocket* socket = nullptr;
    QByteArray buffer;
    bool answered = false;
};

// An absent header and one sent with an empty value both give empty bytes; look through headers to
// tell them apart.
QByteArray HttpsServer::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool HttpsServer::available()
{
    return unavailableReason().isEmpty();
}

QString HttpsServer::unavailableReason()
{
    // Checked first, because with an empty folder the next test would look for /server.crt at the
    // root of the file system.
    if (pkiDir().isEmpty())
        return QStringLiteral("this build trusts no test CA; configure with -DVANTORA_TEST_PKI=ON (scripts/test does)");
    if (!QFile::exists(pkiDir() + QStringLiteral("/server.crt")))
        return QStringLiteral("the test CA is missing from ") + pkiDir();
    return {};
}

HttpsServer::HttpsServer(Certificate certificate, quint16 port)
{
    // Without the test CA the server never listens: isListening() stays false and port() is 0.
    if (!available())
        return;
    const QString name = certificate == Certificate::trusted ? QStringLiteral("server") : QStringLiteral("rogue");
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(readFile(pkiDir() + QLatin1Char('/') + name + QStringLiteral(".crt"))));
    tls.setPrivateKey(QSslKey(readFile(pkiDir() + QLatin1Char('/') + name + QStringLiteral(".key")), QSsl::Ec));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone); // clients show no certificate
    server_.setSslConfiguration(tls);
    // For a QSslServer this signal comes after the TLS handshake, when the socket is ready to be
    // taken from the queue.
    connect(&server_, &QTcpServer::pendingConnectionAvailable, this, &HttpsServer::accept);
    server_.listen(QHostAddress::LocalHost, port);
}

HttpsServer::~HttpsServer()
{
    // The sockets are deleted by the QObject base, after connections_ is gone. Cutting their
    // signals to this object first keeps a late readyRead from reaching a destroyed Connection.
    server_.close();
    for (const auto& connection : connections_) {
        connection->socket->disconnect(this);
        connection->socket->abort();
    }
}

QUrl HttpsServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("https://localhost:%1%2").arg(port()).arg(path));
}

void HttpsServer::script(std::vector<Answer> answers)
{
    // Replaces answers left over from an earlier script instead of queueing behind them.
    answers_.assign(answers.begin(), answers.end());
}

quint16 HttpsServer::unusedPort()
{
    QTcpServer probe;
    // Port 0 lets the system choose a free port. The probe closes when the function returns, after
    // its number has been read.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

void HttpsServer::accept()
{
    while (server_.hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection());
        if (!socket)
            continue;
        // Moves the socket from server_, which would otherwise own it, to this object.
        socket->setParent(this);
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        Connection* raw = connection.get();
        connections_.push_back(std::move(connection));
        connect(socket, &QIODevice::readyRead, this, [this, raw] { read(*raw); });
        // Bytes that were decrypted before the connect above raise no further readyRead, so they
        // are read here.
        read(*raw);
    }
}

void HttpsServer::read(Connection& connection)
{
    // Anything sent after the first complete request is left unread, so a connection never uses up
    // a second answer.
    if (connection.answered)
        return;
    connection.buffer += connection.socket->readAll();
    const qsizetype headerEnd = connection.buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;

    Request request;
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() takes off.
    // value() gives empty bytes for a missing part, so a malformed request line is recorded with
    // empty fields.
    const QList<QByteArray> lines = connection.buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    // The 4 is the blank line's "\r\n\r\n". With headerEnd at 100 and a Content-Length of 5, 109
    // bytes are needed; until then the next readyRead tries again from the start of the buffer.
    if (connection.buffer.size() < headerEnd + 4 + length)
        return;
    request.body = connection.buffer.mid(headerEnd + 4, length);
    requests_.push_back(std::move(request));
    connection.answered = true;
    respond(connection, requests_.back());
}

void HttpsServer::respond(Connection& connection, const Request& request)
{
    Answer answer = Answer::http(200);
    // Scripted answers go first, and the responder is asked only when none is left.
    if (!answers_.empty()) {
        answer = std::move(answers_.front());
        answers_.pop_front();
    } else if (responder_) {
        answer = responder_(request);
    }
    QSslSocket* socket = connection.socket;
    switch (answer.kind) {
    case Answer::Kind::http: {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n"
            + "Content-Type: text/plain; charset=utf-8\r\n"
            + "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        for (const auto& [name, value] : answer.headers)
            head += name + ": " + value + "\r\n";
        socket->write(head + "Connection: close\r\n\r\n" + answer.body);
        // Closes only after the queued bytes are written, unlike abort(), which drops them.
        socket->disconnectFromHost();
        break;
    }
    case Answer::Kind::raw:
        socket->write(answer.body);
        socket->disconnectFromHost();
        break;
    case Answer::Kind::reset:
        socket->write(answer.body);
        resetOnceWritten(socket);
        break;
    case Answer::Kind::trickle:
        socket->write(answer.body);
        trickle(socket, answer.interval);
        break;
    case Answer::Kind::silent:
        break;
    case Answer::Kind::close:
        socket->abort();
        break;
    }
}

void HttpsServer::resetOnceWritten(QSslSocket* socket)
{
    // A reset throws away what is still queued, so it waits for the bytes to
    // leave; linger off makes close() send RST instead of FIN.
    const auto resetIfWritten = [socket] {
        if (socket->bytesToWrite() > 0 || socket->encryptedBytesToWrite() > 0)
            return;
        const linger off{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &off, sizeof off);
        socket->abort();
    };
    // Two counts are checked because plain bytes are first encrypted and then sent. The direct
    // call below covers an empty body, for which this signal would not come.
    connect(socket, &QSslSocket::encryptedBytesWritten, socket, resetIfWritten);
    resetIfWritten();
}

void HttpsServer::trickle(QSslSocket* socket, std::chrono::milliseconds interval)
{
    // As a child of the socket the timer cannot outlive it, and it stops as soon as the client
    // leaves.
    auto* timer = new QTimer(socket);
    connect(timer, &QTimer::timeout, socket, [socket] { socket->write("x"); });
    connect(socket, &QAbstractSocket::disconnected, timer, &QTimer::stop);
    timer->start(interval);
}

} // namespace vantora::test
