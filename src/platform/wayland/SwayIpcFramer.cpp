/*
 * Builds single frames and cuts a received stream back into messages. feed() keeps an unfinished
 * tail in buffer_ for the next call, so a frame may be split anywhere, even inside its header.
 */
#include "platform/wayland/SwayIpcFramer.h"

#include <QtEndian>

namespace vantora {

namespace {

constexpr QByteArrayView magic{"i3-ipc"};
constexpr qsizetype headerSize = 6 + 4 + 4;

} // namespace

// A payload of 2 bytes gives a frame of 16: magic at 0, length at 6, type at 10, payload at 14.
QByteArray SwayIpcFramer::encode(std::uint32_t type, QByteArrayView payload)
{
    QByteArray frame(headerSize, Qt::Uninitialized);
    std::copy(magic.begin(), magic.end(), frame.begin());
    qToLittleEndian<quint32>(quint32(payload.size()), frame.data() + magic.size());
    qToLittleEndian<quint32>(type, frame.data() + magic.size() + 4);
    frame.append(payload);
    return frame;
}

std::vector<SwayIpcFramer::Message> SwayIpcFramer::feed(QByteArrayView bytes)
{
    std::vector<Message> messages;
    if (broken_)
        return messages;
    buffer_.append(bytes);
    qsizetype start = 0;
    for (;;) {
        const QByteArrayView rest = QByteArrayView(buffer_).sliced(start);
        // A partial magic is checked too, so garbage shows at its first byte.
        const qsizetype seen = std::min(rest.size(), magic.size());
        if (rest.first(seen) != magic.first(seen)) {
            broken_ = true;
            buffer_.clear();
            return messages;
        }
        if (rest.size() < headerSize)
            break;
        const quint32 length = qFromLittleEndian<quint32>(rest.data() + magic.size());
        // Checked before waiting for the payload, so a bogus length cannot make the buffer grow
        // towards it.
        if (length > maxPayload) {
            broken_ = true;
            buffer_.clear();
            return messages;
        }
        if (rest.size() < headerSize + qsizetype(length))
            break;
        // The payload is copied out, as the view dies with the buffer's next change.
        messages.push_back({qFromLittleEndian<quint32>(rest.data() + magic.size() + 4),
                            rest.sliced(headerSize, length).toByteArray()});
        start += headerSize + length;
    }
    // With 20 bytes buffered and a length of 4, 18 go and 2 stay.
    buffer_.remove(0, start);
    return messages;
}

} // namespace vantora
