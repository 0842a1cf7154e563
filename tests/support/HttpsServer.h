#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslServer>
#include <QSslSocket>
#include <QString>
#include <QUrl>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vantora::test {

// A small HTTPS/1.1 server on 127.0.0.1 for tests: it records every request
// and answers each with the next scripted answer (200 with an empty body when
// none is left). Its certificate comes from the build's test CA, so clients
// reach it with verification on. Runs on the test's event loop.
class HttpsServer : public QObject
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray target;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // The first value of the header, compared without case; empty if absent.
        QByteArray header(const QByteArray& name) const;
    };

    struct Answer
    {
        enum class Kind { http, raw, reset, trickle, silent, close };
        Kind kind = Kind::http;
        int status = 200;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers; // besides the standard ones, http only
        std::chrono::milliseconds interval{};              // trickle only

        static Answer http(int status, QByteArray body = {}) { return {Kind::http, status, std::move(body)}; }
        Answer with(QByteArray name, QByteArray value) &&
        {
            headers.append({std::move(name), std::move(value)});
            return std::move(*this);
        }
        // Bytes sent as they are, then the connection closes.
        static Answer raw(QByteArray bytes) { return {Kind::raw, 0, std::move(bytes)}; }
        // Bytes sent as they are, then the connection is reset (TCP RST, no
        // TLS close) as a crashing server or a dropped route would.
        static Answer reset(QByteArray bytes) { return {Kind::reset, 0, std::move(bytes)}; }
        // Bytes sent as they are, then one more byte every interval for as
        // long as the client stays.
        static Answer trickle(QByteArray bytes, std::chrono::milliseconds interval)
        {
            return {Kind::trickle, 0, std::move(bytes), {}, interval};
        }
        // Reads the request and never answers; the connection stays open.
        static Answer silent() { return {Kind::silent, 0, {}}; }
        // Reads the request and closes the connection without a word.
        static Answer close() { return {Kind::close, 0, {}}; }
    };

    // Which certificate the server shows: one the test CA signed, or a
    // self-signed one for the same names that no client may accept.
    enum class Certificate { trusted, rogue };

    // Listens on the given port of 127.0.0.1, or on a free one when 0.
    explicit HttpsServer(Certificate certificate = Certificate::trusted, quint16 port = 0);
    ~HttpsServer() override;

    // False when this build made no test CA (configure with VANTORA_TEST_PKI=ON).
    static bool available();
    // Why the HTTPS tests cannot run in this build; empty when they can.
    static QString unavailableReason();

    bool isListening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    // https://localhost:<port><path>
    QUrl url(const QString& path = QStringLiteral("/api/usage")) const;

    void script(std::vector<Answer> answers);
    // Answers every request whose answer is not scripted; without one, such
    // requests get 200 with an empty body.
    void setResponder(std::function<Answer(const Request&)> responder) { responder_ = std::move(responder); }
    const std::vector<Request>& requests() const { return requests_; }

    // A port on 127.0.0.1 where nothing listens.
    static quint16 unusedPort();

private:
    struct Connection;

    void accept();
    void read(Connection& connection);
    void respond(Connection& connection, const Request& request);
    static void resetOnceWritten(QSslSocket* socket);
    static void trickle(QSslSocket* socket, std::chrono::milliseconds interval);

    QSslServer server_;
    std::deque<Answer> answers_;
    std::function<Answer(const Request&)> responder_;
    std::vector<Request> requests_;
    std::vector<std::unique_ptr<Connection>> connections_;
};

} // namespace vantora::test
