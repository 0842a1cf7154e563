#include "platform/x11/X11Keymap.h"

#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace vantora {

namespace {

constexpr std::uint32_t keysymNumLock = 0xff7f;
constexpr std::uint32_t keysymAltL = 0xffe9;
constexpr std::uint32_t keysymAltR = 0xffea;
constexpr std::uint32_t keysymSuperL = 0xffeb;
constexpr std::uint32_t keysymSuperR = 0xffec;

} // namespace

X11Keymap::X11Keymap(xcb_connection_t* connection)
    : connection_(connection)
    , symbols_(xcb_key_symbols_alloc(connection))
{
}

X11Keymap::~X11Keymap()
{
    xcb_key_symbols_free(symbols_);
}

void X11Keymap::reload()
{
    xcb_key_symbols_free(symbols_);
    symbols_ = xcb_key_symbols_alloc(connection_);
}

std::vector<xcb_keycode_t> X11Keymap::keycodes(std::uint32_t keysym) const
{
    std::vector<xcb_keycode_t> result;
    std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(xcb_key_symbols_get_keycode(symbols_, keysym),
                                                               &std::free);
    for (const xcb_keycode_t* code = codes.get(); code && *code != XCB_NO_SYMBOL; ++code)
        result.push_back(*code);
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
