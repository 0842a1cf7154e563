/*
 * Checks the framing of sway's IPC stream in both directions: encode() puts a header before a
 * payload, and feed() takes bytes in pieces of any size and returns the messages completed so far.
 * A framer that has met garbage stays broken and yields nothing more.
 */
#include "platform/wayland/SwayIpcFramer.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

using Message = SwayIpcFramer::Message;

TEST(SwayIpcFramer, EncodesTheHeaderLittleEndian)
{
    const QByteArray frame = SwayIpcFramer::encode(0x80000005u, "ab");
    // Six bytes of magic, four of length, four of type and two of payload make 16. The size is
    // given because the text contains zero bytes, and the literal is split because "ab" would
    // otherwise be read as part of the hex escape.
    EXPECT_EQ(frame, QByteArray("i3-ipc\x02\x00\x00\x00\x05\x00\x00\x80" "ab", 16));
}

// However the stream is cut, the same messages come out, in order.
TEST(SwayIpcFramer, FramesSplitAndJoinedAlike)
{
    const std::vector<Message> sent{{0, R"([{"success":true}])"}, {0x80000005u, "{}"}, {2, ""}, {9, "x"}};
    QByteArray stream;
    for (const Message& message : sent)
        stream += SwayIpcFramer::encode(message.type, message.payload);

    // The header is 14 bytes, so these sizes cut inside it, right after it and one byte into the
    // payload; the last delivers everything at once.
    for (const qsizetype chunk : {qsizetype(1), qsizetype(3), qsizetype(14), qsizetype(15), stream.size()}) {
        SwayIpcFramer framer;
        std::vector<Message> received;
        for (qsizetype at = 0; at < stream.size(); at += chunk) {
            for (Message& message : framer.feed(QByteArrayView(stream).sliced(at, std::min(chunk, stream.size() - at))))
                received.push_back(std::move(message));
        }
        EXPECT_EQ(received, sent) << "in pieces of " << chunk;
        EXPECT_FALSE(framer.broken());
    }
}

TEST(SwayIpcFramer, GarbageBreaksTheStreamForGood)
{
    const QByteArray good = SwayIpcFramer::encode(0, "{}");
    struct Case
    {
        const char* name;
        QByteArray bytes;
        std::size_t before; // messages that came out before the garbage
    };
    // A single wrong first byte is enough; the framer must not wait for a full header. The length
    // ff ff ff 7f reads as 2147483647 and must be refused at once, not waited for.
    const Case cases[] = {
        {"wrong magic", QByteArray("i3-ipX\0\0\0\0\0\0\0\0", 14), 0},
        {"garbage at the first byte", QByteArray("x"), 0},
        {"garbage after a good frame", good + "HTTP/1.1 200 OK\r\n", 1},
        {"a length no reply has", QByteArray("i3-ipc\xff\xff\xff\x7f\0\0\0\0", 14), 0},
    };
    for (const Case& c : cases) {
        SwayIpcFramer framer;
        EXPECT_EQ(framer.feed(c.bytes).size(), c.before) << c.name;
        EXPECT_TRUE(framer.broken()) << c.name;
        EXPECT_TRUE(framer.feed(good).empty()) << c.name << ": nothing after garbage";
    }
}

} // namespace
} // namespace vantora
