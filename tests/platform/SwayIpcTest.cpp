/*
 * Runs the sway IPC client, and the key grabber built on it, against a local socket that the test
 * answers by hand. Requests may be made before the connection stands, and replies are matched to
 * them by order, with events delivered separately. When the stream breaks or the socket is
 * missing, each callback still runs, later and with a failure.
 */
#include "platform/wayland/SwayIpc.h"
#include "platform/wayland/SwayKeys.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vantora {
namespace {

// A stand-in for sway's socket that the test writes to by hand.
struct FakeSway
{
    // The socket lies in a temporary folder, so parallel runs do not meet and a real sway is never
    // contacted.
    FakeSway() { EXPECT_TRUE(server.listen(dir.filePath(QStringLiteral("sway.sock")))); }

    // Accepts the connection on first use and returns the same socket afterwards. It gives null if
    // nobody connects within 5 s, so callers check it first. The socket belongs to the server,
    // which deletes it.
    QLocalSocket* client()
    {
        if (!connection && QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 5000))
            connection = server.nextPendingConnection();
        return connection;
    }

    // Declared before the server, so it is destroyed after it and the folder outlives the
    // listening socket.
    QTemporaryDir dir;
    QLocalServer server;
    QLocalSocket* connection = nullptr;
};

TEST(SwayIpc, RepliesInOrderWithEventsBetween)
{
    FakeSway sway;
    SwayIpc ipc(sway.server.fullServerName());
    std::vector<QJsonDocument> replies;
    std::vector<std::uint32_t> events;
    QObject::connect(&ipc, &SwayIpc::event, [&](std::uint32_t type, const QJsonDocument&) { events.push_back(type); });
    ipc.request(SwayIpc::subscribe, R"(["binding"])", [&](auto reply) { replies.push_back(reply.value()); });
    ipc.request(SwayIpc::runCommand, "nop", [&](auto reply) { replies.push_back(reply.value()); });
    EXPECT_TRUE(replies.empty());

    QLocalSocket* client = sway.client();
    ASSERT_TRUE(client);
    const QByteArray sent = SwayIpcFramer::encode(SwayIpc::subscribe, R"(["binding"])")
                            + SwayIpcFramer::encode(SwayIpc::runCommand, "nop");
    QByteArray received;
    // The bytes may arrive in several pieces, so each poll appends what is there until the
    // expected length is reached.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (received += client->readAll()).size() >= sent.size(); }, 5000));
    EXPECT_EQ(received, sent) << "asked before the connection stood, sent in order";

    const QByteArray answers = SwayIpcFramer::encode(SwayIpc::subscribe, R"({"success":true})")
                               + SwayIpcFramer::encode(SwayIpc::bindingEvent, R"({"change":"run"})")
                               + SwayIpcFramer::encode(SwayIpc::runCommand, R"([{"success":true}])");
    // The first frame is 14 bytes of header and 16 of payload, so 20 bytes end inside its payload.
    // Flushing and waiting lets the client read this part on its own.
    client->write(answers.first(20));
    client->flush();
    QTest::qWait(50);
    client->write(answers.sliced(20));
    // The event between the two replies must not be taken as the answer to the second request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies.size() == 2u; }, 5000));
    EXPECT_TRUE(replies[0].isObject());
    EXPECT_TRUE(replies[1].isArray());
    EXPECT_EQ(events, std::vector{SwayIpc::bindingEvent});
}

TEST(SwayIpc, GarbageOrHangingUpFailsWhatWaits)
{
    for (const bool garbage : {true, false}) {
        FakeSway sway;
        SwayIpc ipc(sway.server.fullServerName());
        bool lost = false;
        QObject::connect(&ipc, &SwayIpc::lost, [&] { lost = true; });
        // The outer optional tells whether the callback has run, the inner one whether it brought
        // a reply.
        std::optional<std::optional<QJsonDocument>> reply;
        ipc.request(SwayIpc::runCommand, "nop", [&](auto r) { reply = r; });
        QLocalSocket* client = sway.client();
        ASSERT_TRUE(client);
        if (garbage)
            client->write("HTTP/1.1 400 Bad Request\r\n\r\n");
        else
            client->disconnectFromServer();
        ASSERT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 5000)) << garbage;
        EXPECT_FALSE(reply->has_value());
        EXPECT_TRUE(lost);

        reply.reset();
        // After the loss a new request must fail as well, and from the event loop rather than
        // inside the call, so callers see the same order in both cases.
        ipc.request(SwayIpc::runCommand, "nop", [&](auto r) { reply = r; });
        EXPECT_FALSE(reply.has_value()) << "not answered inside the request";
        ASSERT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 5000));
        EXPECT_FALSE(reply->has_value());
    }
}

TEST(SwayKeys, FailsLaterWithoutSway)
{
    QTemporaryDir dir;
    // Nothing listens at this path, so the connection fails; the grab must still be answered
    // exactly once.
    SwayKeys keys(dir.filePath(QStringLiteral("no-such.sock")), 42);
    std::vector<GlobalKeys::Answer::Kind> answers;
    keys.grab(QKeyCombination(Qt::ControlModifier | Qt::MetaModifier, Qt::Key_I), 1,
              [&](GlobalKeys::Answer a) { answers.push_back(a.kind); });
    EXPECT_TRUE(answers.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, 5000));
    EXPECT_EQ(answers, std::vector{GlobalKeys::Answer::Kind::failed});
}

} // namespace
} // namespace vantora
