#pragma once

#include "platform/GlobalKeys.h"
#include "platform/x11/KeyRepeat.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Keymap.h"

#include <QAbstractNativeEventFilter>
#include <QKeyCombination>
#include <QTimer>

#include <map>
#include <vector>

namespace vantora {

// Global key combinations on X11: passive key grabs on the root window,
// presses picked out of Qt's event stream by a native event filter, a held
// key's repeats left out. Grabs follow the keyboard mapping: after a change
// (a layout set after login, say) every combination is grabbed again on the
// keys that now produce it. X11 tells no one when a grab is let go, so a
// combination another program holds is tried again every few seconds, and
// only while one is held.
class X11GlobalKeys final : public GlobalKeys, private QAbstractNativeEventFilter
{
public:
    explicit X11GlobalKeys(X11Connection x11);
    ~X11GlobalKeys() override;

    bool installHandler(Handler handler) override;
    void removeHandler() override;
    Ref grab(QKeyCombination combination, std::uint32_t id, Answered answered) override;
    void release(Ref ref) override;

private:
    struct Grab
    {
        std::uint32_t id = 0;
        QKeyCombination combination;
        std::vector<xcb_keycode_t> keycodes;
        // The keys the last attempt asked for, held or not.
        std::vector<xcb_keycode_t> wanted;
        std::uint16_t modifiers = 0;
        Answered answered;
        // The status of the last attempt: 0 when it holds.
        int status = 0;
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    bool isKeyboardMappingChange(const xcb_generic_event_t& event) const;
    bool keyPressed(const xcb_key_press_event_t& press);
    void readRepeat();
    void followKeyboardMapping();
    std::uint16_t modifierMask(Qt::KeyboardModifiers modifiers) const;
    // Grabs the combination on the keys that produce it now; 0 or the
    // status of the refusal, after which nothing of it stays grabbed.
    int take(Grab& grab);
    void ungrab(const Grab& grab);
    std::vector<std::uint16_t> lockVariants() const;
    // Tells the grab's owner what became of it, in a later turn of the loop.
    void answer(Ref ref);
    void retryTaken();
    // Runs the retries while a combination is held elsewhere, else stops them.
    void followTaken();

    X11Connection x11_;
    X11Keymap keymap_;
    Handler handler_;
    bool filterInstalled_ = false;
    std::map<Ref, Grab> grabs_;
    Ref nextRef_ = 1;
    std::uint16_t numLockMask_ = 0;
    KeyRepeat repeat_;
    // The keyboard extension's first event code; 0 without the extension.
    std::uint8_t xkbFirstEvent_ = 0;
    // One regrab for a burst of mapping announcements.
    QTimer mappingChanged_;
    QTimer retry_;
};

} // namespace vantora
