#pragma once

#include "platform/wayland/SwayIpcFramer.h"

#include <QJsonDocument>
#include <QLocalSocket>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace vantora {

// A connection to sway's IPC socket. Requests are queued and sent once the
// connection stands; their replies come back in order, events in between.
// Nothing waits on the socket except sendNow(), which is for the program's
// last moments.
class SwayIpc final : public QObject
{
    Q_OBJECT

public:
    enum Type : std::uint32_t {
        runCommand = 0,
        subscribe = 2,
        getConfig = 9,
    };
    // The binding event's type, with the event bit.
    static constexpr std::uint32_t bindingEvent = SwayIpcFramer::eventBit | 5;

    // The decoded reply, or nothing when the connection failed first or the
    // reply was no JSON.
    using Reply = std::function<void(std::optional<QJsonDocument>)>;

    // $SWAYSOCK; empty outside sway.
    static QString socketFromEnvironment();

    explicit SwayIpc(const QString& socketPath, QObject* parent = nullptr);
    ~SwayIpc() override;

    // The reply is never called before this returns.
    void request(std::uint32_t type, const QByteArray& payload, Reply reply);
    // Sends the request and waits up to timeout for its reply, when no event
    // loop will run again to carry it: sway drops what a client sent just
    // before it hung up.
    std::optional<QJsonDocument> sendNow(std::uint32_t type, const QByteArray& payload,
                                         std::chrono::milliseconds timeout);

    bool failed() const { return failed_; }

Q_SIGNALS:
    void event(std::uint32_t type, const QJsonDocument& payload);
    // The connection is gone or the stream broken; pending replies got
    // nothing.
    void lost();

private:
    void open();
    void readAvailable();
    void deliver(const SwayIpcFramer::Message& message);
    void fail(const QString& reason);

    QString path_;
    QLocalSocket socket_;
    // What was asked before the connection stood.
    QByteArray outgoing_;
    SwayIpcFramer framer_;
    std::deque<Reply> pending_;
    bool failed_ = false;
};

} // namespace vantora
