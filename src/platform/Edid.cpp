#include "platform/Edid.h"

#include <array>
#include <cstdint>

namespace vantora::Edid {

namespace {

constexpr int baseBlockSize = 128;
constexpr std::array<int, 4> descriptorOffsets{54, 72, 90, 108};
constexpr unsigned char monitorNameTag = 0xFC;
constexpr unsigned char serialTextTag = 0xFF;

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

// The text of the first descriptor with the tag, up to its line feed; absent
// when there is none.
std::optional<QByteArray> descriptorText(const QByteArray& b, unsigned char tag)
{
    for (const int offset : descriptorOffsets) {
        // A display descriptor starts with two zero bytes; byte 3 is its tag.
        if (byteAt(b, offset) != 0 || byteAt(b, offset + 1) != 0 || byteAt(b, offset + 3) != tag)
            continue;
        QByteArray text = b.mid(offset + 5, 13);
        const qsizetype lineFeed = text.indexOf('\n');
        if (lineFeed >= 0)
            text.truncate(lineFeed);
        return text;
    }
    return std::nullopt;
}

// Some serial texts end with a NUL or are padded with spaces.
QByteArray serialText(const QByteArray& b)
{
    QByteArray text = descriptorText(b, serialTextTag).value_or(QByteArray());
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

bool isPlaceholderSerial(std::uint32_t serial)
{
    return serial == 0 || serial == 0x01010101;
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
    info.monitorName = QString::fromLatin1(descriptorText(bytes, monitorNameTag).value_or(QByteArray()));
    info.textSerial = serialText(bytes);
    if (isPlaceholderSerial(info.numbers.serial) && !info.textSerial.isEmpty())
        info.numbers.serial = serialFromText(info.textSerial);
    return info;
}

std::uint32_t serialFromText(const QByteArray& text)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

} // namespace vantora::Edid
