// The settings file's scanner against a full JSON reader: whatever one takes
// for JSON, the other must too, or a valid file would be moved aside.
#include "Check.h"

#include "platform/Defaults.h"
#include "platform/JsonScan.h"

#include <nlohmann/json.hpp>

#include <string_view>

using namespace vantora;
using fuzz::check;

namespace {

const QByteArray byteOrderMark("\xEF\xBB\xBF");

enum class Reading { accepted, refused, beyondReader };

// Beyond the reader are what RFC 8259 leaves to each implementation and the
// scanner takes for JSON: a number out of a double's range, an escaped half
// of a surrogate pair alone.
Reading read(const QByteArray& text)
{
    if (nlohmann::json::accept(text.constBegin(), text.constEnd()))
        return Reading::accepted;
    try {
        (void)nlohmann::json::parse(text.constBegin(), text.constEnd());
        return Reading::accepted;
    } catch (const nlohmann::json::out_of_range&) {
        return Reading::beyondReader;
    } catch (const nlohmann::json::parse_error& error) {
        return std::string_view(error.what()).find("surrogate") != std::string_view::npos ? Reading::beyondReader
                                                                                          : Reading::refused;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The store takes off a byte-order mark first, and the reader skips one
    // too: each judges the text after it.
    QByteArray text = fuzz::bytesOf(data, size);
    if (text.startsWith(byteOrderMark))
        text.remove(0, byteOrderMark.size());
    const JsonScan::Result result = JsonScan::scan(text, Defaults::maxDepth);
    const bool scanned = result.problem == JsonScan::Problem::none || result.problem == JsonScan::Problem::notObject;
    const Reading reading = read(text);

    // The reader takes a NUL for the end of the text.
    if (reading == Reading::accepted && !text.startsWith(byteOrderMark) && !text.contains('\0'))
        check(result.problem != JsonScan::Problem::notJson, "valid JSON is not refused");
    if (scanned)
        check(reading != Reading::refused, "what the scanner takes is JSON");
    if (result.problem != JsonScan::Problem::none) {
        check(result.members.empty(), "a refused text yields no members");
        return 0;
    }
    check(text.trimmed().startsWith('{'), "members come only from an object");
    for (const JsonScan::Member& member : result.members) {
        check(member.key.size() >= 2 && member.key.startsWith('"') && member.key.endsWith('"'),
              "a key is a whole string");
        check(read(member.key) != Reading::refused, "a key reads on its own");
        check(read(member.value) != Reading::refused, "a value reads on its own");
    }
    return 0;
}
