/*
 * Carries requests, replies and events over one local socket. request() queues a callback and a
 * frame; readAvailable() cuts what comes back into messages, and deliver() gives each reply to the
 * oldest callback or emits an event. Replies are matched by order alone, so each request must have
 * exactly one entry in pending_. fail() is the single way down: after it nothing is sent, and the
 * object does not reconnect.
 */
#include "platform/wayland/SwayIpc.h"

#include "base/Log.h"

#include <QDeadlineTimer>
#include <QTimer>

#include <memory>

namespace vantora {

QString SwayIpc::socketFromEnvironment()
{
    return qEnvironmentVariable("SWAYSOCK");
}

SwayIpc::SwayIpc(const QString& socketPath, QObject* parent)
    : QObject(parent)
    , path_(socketPath)
{
    connect(&socket_, &QLocalSocket::readyRead, this, &SwayIpc::readAvailable);
    connect(&socket_, &QLocalSocket::errorOccurred, this, [this] { fail(socket_.errorString()); });
    connect(&socket_, &QLocalSocket::disconnected, this, [this] { fail(QStringLiteral("disconnected")); });
    // Emptying outgoing_ as it is written keeps a frame from being sent twice.
    connect(&socket_, &QLocalSocket::connected, this, [this] { socket_.write(std::exchange(outgoing_, {})); });
    // Connecting may report a refusal at once; a later turn keeps every
    // reply and signal after the caller's own setup.
    QTimer::singleShot(0, this, &SwayIpc::open);
}

SwayIpc::~SwayIpc()
{
    // The socket outlives the members its signals would touch.
    socket_.disconnect(this);
}

void SwayIpc::open()
{
    // Both the constructor's timer and sendNow() come here; whichever is second finds the socket
    // busy and leaves it.
    if (failed_ || socket_.state() != QLocalSocket::UnconnectedState)
        return;
    if (path_.isEmpty()) {
        fail(QStringLiteral("no socket"));
        return;
    }
    socket_.connectToServer(path_);
}

void SwayIpc::request(std::uint32_t type, const QByteArray& payload, Reply reply)
{
    if (failed_) {
        QTimer::singleShot(0, this, [reply = std::move(reply)] { reply(std::nullopt); });
        return;
    }
    pending_.push_back(std::move(reply));
    const QByteArray frame = SwayIpcFramer::encode(type, payload);
    if (socket_.state() == QLocalSocket::ConnectedState)
        socket_.write(frame);
    else
        outgoing_.append(frame);
}

std::optional<QJsonDocument> SwayIpc::sendNow(std::uint32_t type, const QByteArray& payload,
                                              std::chrono::milliseconds timeout)
{
    if (failed_)
        return std::nullopt;
    // Shared with the reply, which may still come after the wait gave up.
    auto answer = std::make_shared<std::optional<std::optional<QJsonDocument>>>();
    request(type, payload, [answer](std::optional<QJsonDocument> reply) { *answer = std::move(reply); });
    // One deadline covers connecting, writing and reading: if connecting takes 300 of 1000 ms, 700
    // are left for the rest.
    const QDeadlineTimer deadline(timeout);
    open();
    socket_.waitForConnected(int(deadline.remainingTime()));
    while (!answer->has_value() && !failed_ && !deadline.hasExpired()) {
        socket_.waitForBytesWritten(int(deadline.remainingTime()));
        socket_.waitForReadyRead(int(deadline.remainingTime())); // reads through readyRead
    }
    // A timeout, a failure and a reply that is no JSON all come out as nothing.
    return answer->value_or(std::nullopt);
}

void SwayIpc::readAvailable()
{
    // Whole messages ahead of garbage are still delivered before the connection is failed.
    for (const SwayIpcFramer::Message& message : framer_.feed(socket_.readAll()))
        deliver(message);
    if (framer_.broken())
        fail(QStringLiteral("not an IPC stream"));
}

void SwayIpc::deliver(const SwayIpcFramer::Message& message)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(message.payload, &error);
    std::optional<QJsonDocument> decoded;
    if (error.error == QJsonParseError::NoError)
        decoded = document;
    if (message.type & SwayIpcFramer::eventBit) {
        if (decoded)
            Q_EMIT event(message.type, *decoded);
        return;
    }
    // A reply that is no JSON still uses up its callback; skipping it would shift every later
    // reply to the wrong request.
    if (pending_.empty())
        return;
    const Reply reply = std::move(pending_.front());
    pending_.pop_front();
    reply(std::move(decoded));
}

void SwayIpc::fail(const QString& reason)
{
    if (failed_)
        return;
    // Set before abort(), whose disconnected signal leads back here, and before the callbacks, so
    // that a request made in one is refused.
    failed_ = true;
    Log::write(QStringLiteral("sway IPC lost (%1).").arg(reason));
    socket_.abort();
    for (std::deque<Reply> pending = std::exchange(pending_, {}); !pending.empty(); pending.pop_front())
        pending.front()(std::nullopt);
    Q_EMIT lost();
}

} // namespace vantora
