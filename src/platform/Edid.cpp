#include "platform/Edid.h"

#include <array>

namespace vantora::Edid {

namespace {

constexpr int baseBlockSize = 128;
constexpr std::array<int, 4> descriptorOffsets{54, 72, 90, 108};
constexpr unsigned char monitorNameTag = 0xFC;

unsigned byteAt(const QByteArray& b, int i)
{
    return static_cast<unsigned char>(b.at(i));
}

bool hasHeader(const QByteArray& b)
{
    static constexpr std::array<unsigned, 8> header{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    for (int i = 0; i < 8; ++i) {
        if (byteAt(b, i) != header[std::size_t(i)])
            return false;
    }
    return true;
}

QString monitorName(const QByteArray& b)
{
    for (const int offset : descriptorOffsets) {
        // A display descriptor starts with two zero bytes; byte 3 is its tag.
        if (byteAt(b, offset) != 0 || byteAt(b, offset + 1) != 0 || byteAt(b, offset + 3) != monitorNameTag)
            continue;
        QByteArray text = b.mid(offset + 5, 13);
        const qsizetype lineFeed = text.indexOf('\n');
        if (lineFeed >= 0)
            text.truncate(lineFeed);
        return QString::fromLatin1(text);
    }
    return {};
}

} // namespace

std::optional<EdidInfo> parse(const QByteArray& bytes)
{
    if (bytes.size() < baseBlockSize || !hasHeader(bytes))
        return std::nullopt;

    EdidInfo info;
    // The manufacturer id is big-endian; product code and serial are little-endian.
    info.numbers.vendor = (byteAt(bytes, 8) << 8) | byteAt(bytes, 9);
    info.numbers.model = byteAt(bytes, 10) | (byteAt(bytes, 11) << 8);
    info.numbers.serial = byteAt(bytes, 12) | (byteAt(bytes, 13) << 8) | (byteAt(bytes, 14) << 16)
        | (std::uint32_t(byteAt(bytes, 15)) << 24);
    info.monitorName = monitorName(bytes);
    return info;
}

} // namespace vantora::Edid
