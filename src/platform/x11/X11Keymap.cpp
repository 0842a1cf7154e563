/*
 * Answers questions about the keyboard from two sources: the core keysym table in symbols_, and
 * the XKB extension for key names and auto-repeat. The constructor settles once whether XKB may be
 * used and keeps that in xkb_, which guards the later XKB requests. Keysym lookups go through
 * keycodes(), and maskOf() builds on it to find the modifier bit a key drives. A missing reply
 * from the server becomes an empty result or a default, so callers get no separate error.
 */
#include "platform/x11/X11Keymap.h"

#include "platform/x11/X11Reply.h"

#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

// The header names a member "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace vantora {

namespace {

constexpr std::uint32_t keysymNumLock = 0xff7f;
constexpr std::uint32_t keysymAltL = 0xffe9;
constexpr std::uint32_t keysymAltR = 0xffea;
constexpr std::uint32_t keysymSuperL = 0xffeb;
constexpr std::uint32_t keysymSuperR = 0xffec;

// The keyboard extension, ready for requests on this connection. The toolkit
// has asked for it already; asking again is harmless and keeps this
// independent of how it did.
bool useXkb(xcb_connection_t* connection)
{
    // A request to an extension the server lacks would close the connection.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (!extension || !extension->present)
        return false;
    // The server wants this request before the others of the extension; a missing reply counts as
    // no support.
    const auto use = x11Reply(xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
    return use && use->supported;
}

} // namespace

X11Keymap::X11Keymap(xcb_connection_t* connection)
    : connection_(connection)
    , xkb_(useXkb(connection))
    , symbols_(xcb_key_symbols_alloc(connection))
{
}

X11Keymap::~X11Keymap()
{
    xcb_key_symbols_free(symbols_);
}

void X11Keymap::reload()
{
    // The table is cached on the client, so a new mapping shows only once it is allocated anew.
    // maskOf() asks for the modifier map on each call and needs no reset here.
    xcb_key_symbols_free(symbols_);
    symbols_ = xcb_key_symbols_alloc(connection_);
}

std::vector<xcb_keycode_t> X11Keymap::keycodes(std::uint32_t keysym) const
{
    std::vector<xcb_keycode_t> result;
    // The array is allocated by xcb, ends with XCB_NO_SYMBOL and is the caller's to free. It is
    // null for a keysym no key has, which gives an empty list.
    std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(xcb_key_symbols_get_keycode(symbols_, keysym),
                                                               &std::free);
    for (const xcb_keycode_t* code = codes.get(); code && *code != XCB_NO_SYMBOL; ++code)
        result.push_back(*code);
    return result;
}

std::vector<xcb_keycode_t> X11Keymap::keycodesOrUsKey(std::uint32_t keysym) const
{
    std::vector<xcb_keycode_t> result = keycodes(keysym);
    // The US position is only a fallback: on an AZERTY layout "a" resolves to the key that types
    // it there, not to the US one.
    if (result.empty()) {
        if (const auto name = usKeyName(keysym)) {
            if (const auto code = keycodeNamed(*name))
                result.push_back(*code);
        }
    }
    return result;
}

std::optional<std::string> X11Keymap::usKeyName(std::uint32_t keysym)
{
    // Rows from the digits down, each from the left.
    constexpr std::array<std::pair<std::string_view, std::string_view>, 4> rows{{
        {"AE", "1234567890"},
        {"AD", "qwertyuiop"},
        {"AC", "asdfghjkl"},
        {"AB", "zxcvbnm"},
    }};
    // The cast to char below would cut a larger keysym: 0x161 would become 0x61, which is 'a'.
    // Capitals are not in the rows and find nothing.
    if (keysym > 0x7f)
        return std::nullopt;
    for (const auto& [row, keys] : rows) {
        const std::size_t place = keys.find(char(keysym));
        if (place == std::string_view::npos)
            continue;
        // Names count from 01 in two digits: '0' is at place 9, so number 10 gives "AE10", while
        // 'a' gives "AC01".
        const std::size_t number = place + 1;
        return std::string(row) + char('0' + number / 10) + char('0' + number % 10);
    }
    return std::nullopt;
}

std::optional<xcb_keycode_t> X11Keymap::keycodeNamed(std::string_view name) const
{
    if (!xkb_)
        return std::nullopt;
    const auto names = x11Reply(xcb_xkb_get_names_reply(
        connection_, xcb_xkb_get_names(connection_, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_NAME_DETAIL_KEY_NAMES), nullptr));
    if (!names)
        return std::nullopt;
    xcb_xkb_get_names_value_list_t list{};
    xcb_xkb_get_names_value_list_unpack(xcb_xkb_get_names_value_list(names.get()), names->nTypes, names->indicators,
                                        names->virtualMods, names->groupNames, names->nKeys, names->nKeyAliases,
                                        names->nRadioGroups, names->which, &list);
    for (int i = 0; list.keyNames && i < names->nKeys; ++i) {
        // Index i belongs to key code firstKey + i. A name fills its four bytes without a
        // terminator, hence the fixed length.
        if (std::string_view(list.keyNames[i].name, 4) == name)
            return xcb_keycode_t(names->firstKey + i);
    }
    return std::nullopt;
}

X11Keymap::Repeat X11Keymap::repeat() const
{
    Repeat result;
    if (!xkb_)
        return result;
    // Change nothing, only read this connection's flags.
    const auto flagsCookie = xcb_xkb_per_client_flags(connection_, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 0, 0, 0);
    // Both requests go out before either reply is awaited, so together they cost one round trip.
    // Each reply that fails leaves its own default in place.
    const auto controlsCookie = xcb_xkb_get_controls(connection_, XCB_XKB_ID_USE_CORE_KBD);
    if (const auto flags = x11Reply(xcb_xkb_per_client_flags_reply(connection_, flagsCookie, nullptr)))
        result.detectable = flags->value & XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    if (const auto controls = x11Reply(xcb_xkb_get_controls_reply(connection_, controlsCookie, nullptr)))
        result.delay = controls->repeatDelay;
    return result;
}

std::uint16_t X11Keymap::maskOf(std::uint32_t keysym) const
{
    const std::vector<xcb_keycode_t> codes = keycodes(keysym);
    if (codes.empty())
        return 0;
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> map(
        xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr), &std::free);
    if (!map)
        return 0;
    const xcb_keycode_t* modmap = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    // The map has eight rows, Shift, Lock, Control and Mod1 to Mod5, each perModifier codes long
    // and padded with 0. With perModifier 4, a code at index 13 is in row 3, so the mask is 1 <<
    // 3, which is Mod1.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int k = 0; k < perModifier; ++k) {
            const xcb_keycode_t code = modmap[modifier * perModifier + k];
            if (code != 0 && std::find(codes.begin(), codes.end(), code) != codes.end())
                return std::uint16_t(1u << modifier);
        }
    }
    return 0;
}

std::uint16_t X11Keymap::altMask() const
{
    // The left and right keys may drive different bits; then both are in the mask.
    const std::uint16_t mask = maskOf(keysymAltL) | maskOf(keysymAltR);
    return mask ? mask : std::uint16_t(XCB_MOD_MASK_1);
}

std::uint16_t X11Keymap::superMask() const
{
    const std::uint16_t mask = maskOf(keysymSuperL) | maskOf(keysymSuperR);
    return mask ? mask : std::uint16_t(XCB_MOD_MASK_4);
}

std::uint16_t X11Keymap::numLockMask() const
{
    return maskOf(keysymNumLock);
}

} // namespace vantora
