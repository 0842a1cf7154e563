#pragma once

#include <QByteArray>

#include <sanitizer/common_interface_defs.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

namespace vantora::fuzz {

// The fuzzer's input as bytes, without a copy.
inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A promise the code broke for this input: a crash, so that libFuzzer keeps
// the input and the run fails.
inline void check(bool holds, const char* promise)
{
    if (holds)
        return;
    // Where sanitizers report, which stays open when the run closes the
    // program's standard error.
    __sanitizer_report_error_summary((QByteArray("broken promise: ") + promise).constData());
    std::abort();
}

// Takes the input from its front: numbers little-endian, zero once the input
// runs out, so a seed is written with a plain struct layout.
class Reader
{
public:
    Reader(const std::uint8_t* data, std::size_t size)
        : at_(data)
        , end_(data + size)
    {
    }

    template<typename T>
    T take()
    {
        static_assert(std::is_integral_v<T>);
        using Unsigned = std::make_unsigned_t<T>;
        Unsigned value = 0;
        for (std::size_t i = 0; i < sizeof(T) && at_ < end_; ++i)
            value |= Unsigned(Unsigned(*at_++) << (8 * i));
        return T(value);
    }

    std::size_t left() const { return std::size_t(end_ - at_); }

    // The next count bytes, or as many as are left.
    QByteArray bytes(std::size_t count)
    {
        count = std::min(count, left());
        const QByteArray taken(reinterpret_cast<const char*>(at_), qsizetype(count));
        at_ += count;
        return taken;
    }
    QByteArray rest() { return bytes(left()); }

private:
    const std::uint8_t* at_;
    const std::uint8_t* end_;
};

} // namespace vantora::fuzz
