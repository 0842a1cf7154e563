#pragma once

#include "platform/GlobalKeys.h"
#include "platform/x11/X11Connection.h"

#include <QAbstractNativeEventFilter>

#include <map>
#include <vector>

typedef struct _XCBKeySymbols xcb_key_symbols_t;

namespace vantora {

// Global key combinations on X11: passive key grabs on the root window,
// presses picked out of Qt's event stream by a native event filter.
class X11GlobalKeys final : public GlobalKeys, private QAbstractNativeEventFilter
{
public:
    explicit X11GlobalKeys(X11Connection x11);
    ~X11GlobalKeys() override;

    bool installHandler(Handler handler) override;
    void removeHandler() override;
    Expected<Ref, int> grab(QKeyCombination combination, std::uint32_t id) override;
    void release(Ref ref) override;

private:
    struct Grab
    {
        std::uint32_t id = 0;
        std::vector<xcb_keycode_t> keycodes;
        std::uint16_t modifiers = 0;
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    std::uint16_t modifierMask(Qt::KeyboardModifiers modifiers) const;
    std::uint16_t maskOfKeysym(std::uint32_t keysym) const;
    void ungrab(const Grab& grab);
    std::vector<std::uint16_t> lockVariants() const;

    X11Connection x11_;
    xcb_key_symbols_t* symbols_ = nullptr;
    Handler handler_;
    bool filterInstalled_ = false;
    std::map<Ref, Grab> grabs_;
    Ref nextRef_ = 1;
    std::uint16_t numLockMask_ = 0;
};

} // namespace vantora
