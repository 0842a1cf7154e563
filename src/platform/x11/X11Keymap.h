#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

typedef struct _XCBKeySymbols xcb_key_symbols_t;

namespace vantora {

// The server's keyboard mapping: which key codes produce a keysym, and which
// modifier bit a key drives. Both differ between servers and keymaps, so they
// are looked up rather than assumed.
class X11Keymap
{
public:
    explicit X11Keymap(xcb_connection_t* connection);
    ~X11Keymap();

    X11Keymap(const X11Keymap&) = delete;
    X11Keymap& operator=(const X11Keymap&) = delete;

    // Forgets the mapping read so far, after the server announced a change.
    void reload();

    std::vector<xcb_keycode_t> keycodes(std::uint32_t keysym) const;

    // The modifier bit driven by either key of the pair; the usual bit when
    // the map has neither.
    std::uint16_t altMask() const;
    std::uint16_t superMask() const;
    // 0 when no key drives Num Lock.
    std::uint16_t numLockMask() const;

private:
    std::uint16_t maskOf(std::uint32_t keysym) const;

    xcb_connection_t* connection_;
    xcb_key_symbols_t* symbols_;
};

} // namespace vantora
