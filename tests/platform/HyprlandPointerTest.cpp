/*
 * Runs the pointer source against a small local server in the same process and thread, so each
 * wait must spin the event loop for both sides to make progress. The pointer connects, asks, reads
 * the answer, converts it and emits a change, while the server records requests and overlapping
 * connections. One test follows a whole start-to-stop cycle with good, repeated and unreadable
 * answers; the other starts the pointer before there is a server to ask.
 */
#include "platform/wayland/HyprlandPointer.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vantora {
namespace {

// Answers each connection as Hyprland does: reads the request, writes the
// answer, hangs up.
class FakeHyprland
{
public:
    explicit FakeHyprland(const QString& path)
    {
        // The result is not looked at here; a test asserts listening() before it relies on the
        // server.
        server_.listen(path);
        QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] {
            // One signal may stand for several waiting connections, so the queue is drained until
            // it gives null.
            while (QLocalSocket* client = server_.nextPendingConnection()) {
                ++open_;
                maxOpen_ = std::max(maxOpen_, open_);
                // With the client as context object, the handler goes away together with the
                // socket.
                QObject::connect(client, &QLocalSocket::readyRead, client, [this, client] {
                    requests_.push_back(client->readAll());
                    client->write(answer_);
                    // Qt sends what is still waiting to be written before it closes, so the answer
                    // is not cut off.
                    client->disconnectFromServer();
                });
                // Runs inside the client's own signal, so the socket is deleted later from the
                // event loop and not on the spot.
                QObject::connect(client, &QLocalSocket::disconnected, client, [this, client] {
                    --open_;
                    client->deleteLater();
                });
            }
        });
    }

    bool listening() const { return server_.isListening(); }
    void answer(QByteArray text) { answer_ = std::move(text); }
    const std::vector<QByteArray>& requests() const { return requests_; }
    int maxOpen() const { return maxOpen_; }

private:
    QLocalServer server_;
    QByteArray answer_ = "0, 0";
    std::vector<QByteArray> requests_;
    // Connections accepted and not yet closed; maxOpen_ keeps the peak, so even a brief overlap
    // shows at the end.
    int open_ = 0;
    int maxOpen_ = 0;
};

TEST(HyprlandPointer, PushesConvertedPositionsOnChangeOnlyWhileStarted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral(".socket.sock"));
    FakeHyprland hyprland(path);
    ASSERT_TRUE(hyprland.listening());
    hyprland.answer("100, 50");

    // Each axis is converted differently, so a swapped or skipped conversion shows: 100, 50
    // becomes 1100, 100.
    HyprlandPointer pointer(path, [](QPointF p) { return Point{p.x() + 1000, p.y() * 2}; });
    EXPECT_FALSE(pointer.knowsModifiers());
    std::vector<PointerSample> pushed;
    QObject::connect(&pointer, &PointerSource::changed, [&](const PointerSample& s) { pushed.push_back(s); });

    QTest::qWait(3 * PointerSource::interval.count());
    EXPECT_TRUE(hyprland.requests().empty()) << "not asked before the start";

    pointer.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pushed.size() == 1u; }, 5000));
    EXPECT_EQ(pushed.back(), (PointerSample{{1100, 100}, Qt::NoModifier}));
    EXPECT_EQ(pointer.current(), pushed.back());
    // Four requests prove that asking went on after the first push; otherwise the unchanged count
    // could merely be early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hyprland.requests().size() >= 4u; }, 5000));
    EXPECT_EQ(pushed.size(), 1u) << "the same position is not pushed again";

    for (const QByteArray& garbage : {QByteArray("unknown request"), QByteArray()}) {
        hyprland.answer(garbage);
        // Two more requests are awaited because, with one question at a time, the second is asked
        // only once the first garbage answer is done with.
        const std::size_t asked = hyprland.requests().size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return hyprland.requests().size() >= asked + 2; }, 5000));
        EXPECT_EQ(pushed.size(), 1u) << "an unreadable answer moves nothing: " << garbage.constData();
    }

    hyprland.answer(R"({"x": -20.5, "y": 3})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return pushed.size() == 2u; }, 5000));
    EXPECT_EQ(pushed.back(), (PointerSample{{979.5, 6}, Qt::NoModifier}));

    pointer.stop();
    QTest::qWait(PointerSource::interval.count()); // an answer on its way may still land
    const std::size_t asked = hyprland.requests().size();
    QTest::qWait(5 * PointerSource::interval.count());
    EXPECT_EQ(hyprland.requests().size(), asked) << "no questions after the stop";
    for (const QByteArray& request : hyprland.requests())
        EXPECT_EQ(request, "cursorpos");
    EXPECT_EQ(hyprland.maxOpen(), 1) << "one question at a time";
}

TEST(HyprlandPointer, KeepsAskingAfterTheCompositorWasAway)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral(".socket.sock"));
    HyprlandPointer pointer(path, [](QPointF p) { return Point{p.x(), p.y()}; });
    std::vector<PointerSample> pushed;
    QObject::connect(&pointer, &PointerSource::changed, [&](const PointerSample& s) { pushed.push_back(s); });
    pointer.start();
    // Time for several attempts at a path where nobody listens yet.
    QTest::qWait(4 * PointerSource::interval.count());
    EXPECT_TRUE(pushed.empty());

    // The pointer is not started again, so a push can only come from an attempt it makes by itself
    // after the failed ones.
    FakeHyprland hyprland(path);
    ASSERT_TRUE(hyprland.listening());
    hyprland.answer("7, 8");
    ASSERT_TRUE(QTest::qWaitFor([&] { return pushed.size() == 1u; }, 5000));
    EXPECT_EQ(pushed.back().position, (Point{7, 8}));
}

} // namespace
} // namespace vantora
