/*
 * Polls Hyprland's socket for the pointer and emits changed() when the converted sample differs
 * from the last. Each timer tick runs ask(), which opens a socket, writes the question and gathers
 * bytes until the peer disconnects; answered() then parses and publishes them. asking_ marks the
 * one question in flight, and drop() ends it, whether by answer, error, lost patience or stop().
 */
#include "platform/wayland/HyprlandPointer.h"

#include "platform/wayland/HyprlandAnswer.h"

#include <QLocalSocket>

namespace vantora {

namespace {

// A question unanswered for this many ticks is given up, so a hung
// compositor cannot stop the polling for good.
constexpr int patience = 30;

} // namespace

HyprlandPointer::HyprlandPointer(QString socketPath, Convert convert, QObject* parent)
    : PointerSource(parent)
    , socketPath_(std::move(socketPath))
    , convert_(std::move(convert))
{
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, &HyprlandPointer::ask);
}

HyprlandPointer::~HyprlandPointer()
{
    drop();
}

PointerSample HyprlandPointer::current() const
{
    return last_;
}

void HyprlandPointer::start()
{
    if (timer_.isActive())
        return;
    timer_.start();
    ask();
}

void HyprlandPointer::stop()
{
    timer_.stop();
    drop();
}

void HyprlandPointer::ask()
{
    // The 29 ticks after a question return here while it is open; the 30th drops it and asks anew.
    if (asking_ && ++waited_ < patience)
        return;
    drop();
    auto* socket = new QLocalSocket(this);
    asking_ = socket;
    waited_ = 0;
    answer_.clear();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer_ += socket->readAll(); });
    connect(socket, &QLocalSocket::connected, socket, [socket] { socket->write("cursorpos"); });
    // The answer is complete when Hyprland hangs up.
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { answered(socket); });
    // A closed peer is the normal end of an answer and is left to the disconnected handler;
    // dropping here would lose the answer.
    connect(socket, &QLocalSocket::errorOccurred, this, [this, socket](QLocalSocket::LocalSocketError error) {
        if (error != QLocalSocket::PeerClosedError && socket == asking_)
            drop();
    });
    socket->connectToServer(socketPath_);
}

void HyprlandPointer::answered(QLocalSocket* socket)
{
    if (socket != asking_)
        return;
    answer_ += socket->readAll();
    const std::optional<QPointF> position = HyprlandAnswer::cursorPosition(answer_);
    // Dropped before changed() goes out, so a listener that calls stop() or start() finds no
    // question in flight.
    drop();
    if (!position)
        return;
    const PointerSample sample{convert_(*position), Qt::NoModifier};
    // pushed_ lets the first answer through even if it equals the default sample in last_.
    if (pushed_ && sample == last_)
        return;
    last_ = sample;
    pushed_ = true;
    Q_EMIT changed(sample);
}

void HyprlandPointer::drop()
{
    if (!asking_)
        return;
    QLocalSocket* socket = asking_;
    // abort() can emit disconnected at once, which would lead back into answered(), so asking_ is
    // cleared and the connections cut first. Deletion is deferred because this may run inside one
    // of the socket's own signals.
    asking_ = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

} // namespace vantora
