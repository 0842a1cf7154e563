// A monitor's EDID as the kernel hands it over: any bytes, of any length.
#include "Check.h"

#include "platform/Edid.h"

using namespace vantora;
using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QByteArray header("\x00\xFF\xFF\xFF\xFF\xFF\xFF\x00", 8);
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const std::optional<EdidInfo> info = Edid::parse(bytes);
    check(info.has_value() == (bytes.size() >= 128 && bytes.startsWith(header)), "a base block, and only one, is read");
    if (info) {
        // A descriptor's text is at most 13 bytes.
        check(info->monitorName.size() <= 13 && info->textSerial.size() <= 13, "a text fits its descriptor");
        check(!info->textSerial.contains('\n') && !info->textSerial.contains('\0'), "a serial text is cut at its end");
        check(info->numbers.vendor <= 0xFFFF && info->numbers.model <= 0xFFFF, "vendor and model are 16 bits");
    }
    return 0;
}
