#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

namespace vantora {

// The message framing of sway's IPC (the i3 protocol): "i3-ipc", then the
// payload's length and the message type as 32-bit little-endian numbers,
// then the payload. Cuts a byte stream into messages however it arrives.
class SwayIpcFramer final
{
public:
    struct Message
    {
        std::uint32_t type = 0;
        QByteArray payload;

        friend bool operator==(const Message&, const Message&) = default;
    };

    // Events carry this bit in their type; replies do not.
    static constexpr std::uint32_t eventBit = 0x80000000u;
    // More than sway ever sends at once: a longer frame is taken for garbage
    // rather than waited for.
    static constexpr std::uint32_t maxPayload = 64u * 1024u * 1024u;

    static QByteArray encode(std::uint32_t type, QByteArrayView payload);

    // The messages the bytes complete. Once the stream has shown something
    // that is no frame, it stays broken and yields nothing more: there is no
    // telling where the next frame would start.
    std::vector<Message> feed(QByteArrayView bytes);
    bool broken() const { return broken_; }

private:
    QByteArray buffer_;
    bool broken_ = false;
};

} // namespace vantora
