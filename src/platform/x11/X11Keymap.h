#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _XCBKeySymbols xcb_key_symbols_t;

namespace vantora {

// The server's keyboard mapping: which key codes produce a keysym, where a key
// sits, which modifier bit a key drives, and how auto-repeat reaches this
// connection. All differ between servers and keymaps, so they are looked up
// rather than assumed.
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
    // The keys that type a Latin letter or digit now; where none does (a
    // Cyrillic layout, say), the key that carries it on a US keyboard, as
    // most keyboards print it. That needs the keyboard extension.
    std::vector<xcb_keycode_t> keycodesOrUsKey(std::uint32_t keysym) const;

    // The XKB name of the key that carries a Latin letter or digit on a US
    // keyboard ("AD08" for i: row D, the fourth from the bottom, eighth key).
    static std::optional<std::string> usKeyName(std::uint32_t keysym);

    // The modifier bit driven by either key of the pair; the usual bit when
    // the map has neither.
    std::uint16_t altMask() const;
    std::uint16_t superMask() const;
    // 0 when no key drives Num Lock.
    std::uint16_t numLockMask() const;

    struct Repeat
    {
        // Repeats come as presses alone, without the release before each.
        bool detectable = false;
        // Milliseconds from a press to its first repeat.
        std::uint32_t delay = 660;
    };
    // Without the keyboard extension: the classic form and the server's
    // usual delay.
    Repeat repeat() const;

private:
    std::uint16_t maskOf(std::uint32_t keysym) const;
    std::optional<xcb_keycode_t> keycodeNamed(std::string_view name) const;

    xcb_connection_t* connection_;
    bool xkb_;
    xcb_key_symbols_t* symbols_;
};

} // namespace vantora
