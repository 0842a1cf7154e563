// sway's IPC stream as the socket may deliver it: the input's first byte
// counts the reads the stream is cut into, a byte each gives their lengths,
// the rest is the stream. However it is cut, the same messages come out,
// each the frame it was read from.
#include "Check.h"

#include "platform/wayland/SwayIpcFramer.h"

#include <vector>

using namespace vantora;
using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Reader input(data, size);
    std::vector<qsizetype> reads(input.take<std::uint8_t>() % 9);
    for (qsizetype& length : reads)
        length = input.take<std::uint8_t>() % 64 + 1;
    const QByteArray stream = input.rest();

    SwayIpcFramer whole;
    const std::vector<SwayIpcFramer::Message> expected = whole.feed(stream);

    SwayIpcFramer pieces;
    std::vector<SwayIpcFramer::Message> got;
    qsizetype at = 0;
    for (std::size_t i = 0; at < stream.size(); ++i) {
        const qsizetype length = std::min(i < reads.size() ? reads[i] : stream.size(), stream.size() - at);
        for (SwayIpcFramer::Message& message : pieces.feed(QByteArrayView(stream).sliced(at, length)))
            got.push_back(std::move(message));
        at += length;
    }
    check(got == expected, "the messages do not depend on how reads cut the stream");
    check(pieces.broken() == whole.broken(), "a broken stream is seen however it is cut");

    QByteArray frames;
    for (const SwayIpcFramer::Message& message : expected)
        frames += SwayIpcFramer::encode(message.type, message.payload);
    check(stream.startsWith(frames), "each message is the frame it was read from");
    return 0;
}
