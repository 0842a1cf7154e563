/*
 * Grabs key combinations on the root window and passes their first presses to one handler by id.
 * grab() has take() turn a combination into keycodes and ask the server, while answer() reports
 * the outcome later through the event loop. Native events do the rest: presses are matched against
 * grabs_, and a changed keyboard mapping has the grabs released and taken anew. Combinations that
 * another client holds are tried again by a timer, which followTaken() runs only while there are
 * some.
 */
#include "platform/x11/X11GlobalKeys.h"

#include "base/Log.h"

#include <QCoreApplication>
#include <QStringList>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace vantora {

namespace {

// Latin letters and digits have keysyms equal to their lower-case code points.
std::optional<std::uint32_t> keysymOf(Qt::Key key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return std::uint32_t('a' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return std::uint32_t('0' + (key - Qt::Key_0));
    // take() reports such a key as XCB_VALUE, which is answered as failed.
    return std::nullopt;
}

// 0 stands for an extension the server lacks; no event has that code, since it marks errors.
std::uint8_t firstEventOf(xcb_connection_t* connection, const char* extension)
{
    std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> reply(
        xcb_query_extension_reply(connection,
                                  xcb_query_extension(connection, std::uint16_t(std::strlen(extension)), extension),
                                  nullptr),
        &std::free);
    return reply && reply->present ? reply->first_event : 0;
}

// The keyboard extension's events that replace the core MappingNotify for
// clients using it, as Qt does.
constexpr std::uint8_t xkbNewKeyboardNotify = 0;
constexpr std::uint8_t xkbMapNotify = 1;

// Added to the repeat delay where repeats come as presses alone: a busy
// server sends a repeat late.
constexpr std::uint32_t repeatSlack = 1000;

// How often a combination held by another program is tried again.
constexpr int retryInterval = 2000;

QString keycodeNames(const std::vector<xcb_keycode_t>& codes)
{
    if (codes.empty())
        return QStringLiteral("no X keycode");
    QStringList numbers;
    for (const xcb_keycode_t code : codes)
        numbers.append(QString::number(code));
    return (codes.size() == 1 ? QStringLiteral("X keycode ") : QStringLiteral("X keycodes ")) + numbers.join(u", ");
}

} // namespace

X11GlobalKeys::X11GlobalKeys(X11Connection x11)
    : x11_(x11)
    , keymap_(x11.connection)
    , numLockMask_(keymap_.numLockMask())
    , xkbFirstEvent_(firstEventOf(x11.connection, "XKEYBOARD"))
{
    readRepeat();
    // Each mapping event restarts this timer, so a burst of them handled in one turn of the loop
    // costs a single reload.
    mappingChanged_.setSingleShot(true);
    mappingChanged_.setInterval(0);
    QObject::connect(&mappingChanged_, &QTimer::timeout, &mappingChanged_, [this] { followKeyboardMapping(); });
    retry_.setInterval(retryInterval);
    QObject::connect(&retry_, &QTimer::timeout, &retry_, [this] { retryTaken(); });
}

X11GlobalKeys::~X11GlobalKeys()
{
    for (const auto& [ref, grab] : grabs_)
        ungrab(grab);
    removeHandler();
    // The connection is not closed here, so the buffered ungrabs would otherwise wait for someone
    // else's flush.
    xcb_flush(x11_.connection);
}

bool X11GlobalKeys::installHandler(Handler handler)
{
    handler_ = std::move(handler);
    if (!filterInstalled_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        filterInstalled_ = true;
    }
    return filterInstalled_;
}

void X11GlobalKeys::removeHandler()
{
    if (filterInstalled_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    filterInstalled_ = false;
    handler_ = nullptr;
}

std::uint16_t X11GlobalKeys::modifierMask(Qt::KeyboardModifiers modifiers) const
{
    std::uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    // Shift and Control have fixed bits in X, but Alt and Super sit on whichever modifier the
    // keymap gives them.
    if (modifiers & Qt::AltModifier)
        mask |= keymap_.altMask();
    if (modifiers & Qt::MetaModifier)
        mask |= keymap_.superMask();
    return mask;
}

GlobalKeys::Ref X11GlobalKeys::grab(QKeyCombination combination, std::uint32_t id, Answered answered)
{
    Grab grab;
    grab.id = id;
    grab.combination = combination;
    grab.answered = std::move(answered);
    grab.status = take(grab);
    const Ref ref = nextRef_++;
    grabs_.emplace(ref, std::move(grab));
    // The server has been asked by now, but the answer waits for the event loop, so the caller
    // holds the Ref before its callback runs.
    answer(ref);
    followTaken();
    return ref;
}

void X11GlobalKeys::answer(Ref ref)
{
    // The timer lives as long as this object, so it guards the queued answer.
    QTimer::singleShot(0, &mappingChanged_, [this, ref] {
        // Looked up again, since the grab may have been released meanwhile. The status told is the
        // one held now, not the one at queueing.
        const auto it = grabs_.find(ref);
        if (it == grabs_.end())
            return;
        const int status = it->second.status;
        using Kind = Answer::Kind;
        it->second.answered({status == 0 ? Kind::granted : status == XCB_ACCESS ? Kind::taken : Kind::failed, status,
                             keycodeNames(it->second.wanted)});
    });
}

// Fills in the grab from keymap_ and returns 0 or the first X error code. It is all or nothing:
// when one kecode or lock variant is refused, the others are given back, so a combination does not
// work in some lock states only.
int X11GlobalKeys::take(Grab& grab)
{
    grab.modifiers = modifierMask(grab.combination.keyboardModifiers());
    const auto keysym = keysymOf(grab.combination.key());
    grab.keycodes = keysym ? keymap_.keycodesOrUsKey(*keysym) : std::vector<xcb_keycode_t>{};
    grab.wanted = grab.keycodes;
    if (grab.keycodes.empty())
        return XCB_VALUE;

    // Sent together and checked afterwards, which saves waiting for the server after each one. Two
    // keycodes with four lock variants make eight requests.
    std::vector<xcb_void_cookie_t> cookies;
    for (const xcb_keycode_t code : grab.keycodes) {
        for (const std::uint16_t variant : lockVariants()) {
            cookies.push_back(xcb_grab_key_checked(x11_.connection, 1, x11_.root, grab.modifiers | variant, code,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    int status = 0;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(x11_.connection, cookie)) {
            if (status == 0)
                status = error->error_code;
            std::free(error);
        }
    }
    if (status != 0) {
        ungrab(grab);
        // With no keycodes left, ungrab() and keyPressed() pass this grab over; wanted still has
        // them for the answer's text.
        grab.keycodes.clear();
        xcb_flush(x11_.connection);
    }
    return status;
}

// All grabs are released before the first is taken again: one may now need a keycode that another
// had, and releasing that one later would undo the new grab.
void X11GlobalKeys::followKeyboardMapping()
{
    // Released with the lock variants they were taken with.
    for (const auto& [ref, grab] : grabs_)
        ungrab(grab);
    keymap_.reload();
    numLockMask_ = keymap_.numLockMask();
    readRepeat();
    for (auto& [ref, grab] : grabs_) {
        const int before = std::exchange(grab.status, take(grab));
        if (grab.status != before)
            answer(ref);
    }
    xcb_flush(x11_.connection);
    followTaken();
}

void X11GlobalKeys::retryTaken()
{
    for (auto& [ref, grab] : grabs_) {
        // take() stores the new status, so a grab that turns out granted or failed is answered
        // once and drops out of the retries.
        if (grab.status == XCB_ACCESS && (grab.status = take(grab)) != XCB_ACCESS)
            answer(ref);
    }
    xcb_flush(x11_.connection);
    followTaken();
}

void X11GlobalKeys::followTaken()
{
    const bool anyTaken = std::any_of(grabs_.begin(), grabs_.end(),
                                      [](const auto& entry) { return entry.second.status == XCB_ACCESS; });
    // A running timer is left alone, since start() would begin its interval again and put the
    // retry off.
    if (!anyTaken)
        retry_.stop();
    else if (!retry_.isActive())
        retry_.start();
}

void X11GlobalKeys::readRepeat()
{
    const X11Keymap::Repeat repeat = keymap_.repeat();
    // A delay of 660 ms gives a limit of 1660 ms between two presses of one hold.
    repeat_.setMode(repeat.detectable, repeat.delay + repeatSlack);
}

std::vector<std::uint16_t> X11GlobalKeys::lockVariants() const
{
    // Grab with Caps Lock and Num Lock too, or the combination is dead while
    // either is on.
    std::vector<std::uint16_t> variants{0, XCB_MOD_MASK_LOCK};
    // With Num Lock on 0x10 the variants are 0, 0x02, 0x10 and 0x12. A mask of 0 means no modifier
    // carries it, and the first two are enough.
    if (numLockMask_ != 0) {
        variants.push_back(numLockMask_);
        variants.push_back(std::uint16_t(XCB_MOD_MASK_LOCK | numLockMask_));
    }
    return variants;
}

void X11GlobalKeys::release(Ref ref)
{
    const auto it = grabs_.find(ref);
    if (it == grabs_.end())
        return;
    ungrab(it->second);
    grabs_.erase(it);
    xcb_flush(x11_.connection);
    followTaken();
}

bool X11GlobalKeys::isKeyboardMappingChange(const xcb_generic_event_t& event) const
{
    const std::uint8_t type = event.response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        const auto& notify = reinterpret_cast<const xcb_mapping_notify_event_t&>(event);
        return notify.request == XCB_MAPPING_KEYBOARD || notify.request == XCB_MAPPING_MODIFIER;
    }
    // The keyboard extension's events share one code; the second byte tells them apart.
    if (xkbFirstEvent_ == 0 || type != xkbFirstEvent_)
        return false;
    const std::uint8_t xkbType = reinterpret_cast<const std::uint8_t*>(&event)[1];
    return xkbType == xkbNewKeyboardNotify || xkbType == xkbMapNotify;
}

void X11GlobalKeys::ungrab(const Grab& grab)
{
    // Ungrabbing a variant this client never got is harmless: the server only
    // releases grabs that the client holds.
    for (const xcb_keycode_t code : grab.keycodes) {
        for (const std::uint16_t variant : lockVariants())
            xcb_ungrab_key(x11_.connection, code, x11_.root, grab.modifiers | variant);
    }
}

bool X11GlobalKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !handler_)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if (isKeyboardMappingChange(*event)) {
        // Qt needs the event too, to read the new mapping itself.
        if (!grabs_.empty())
            mappingChanged_.start();
        return false;
    }
    switch (event->response_type & 0x7f) {
    case XCB_KEY_PRESS:
        return keyPressed(*static_cast<const xcb_key_press_event_t*>(message));
    case XCB_KEY_RELEASE: {
        const auto* release = static_cast<const xcb_key_release_event_t*>(message);
        // The release still goes on to Qt; repeat_ needs it to tell a new press from a repeat.
        repeat_.release(release->detail, release->time);
        return false;
    }
    default:
        return false;
    }
}

bool X11GlobalKeys::keyPressed(const xcb_key_press_event_t& press)
{
    const std::uint16_t ignored = XCB_MOD_MASK_LOCK | numLockMask_;
    // Drops the lock bits and the mouse button bits above 0xff. With Num Lock on 0x10 this is
    // 0xed, so Control, Mod1 and Caps Lock together, 0x0e, compare as 0x0c.
    const std::uint16_t relevant = 0xff & ~ignored;
    bool grabbedKey = false;
    const Grab* pressed = nullptr;
    for (const auto& [ref, grab] : grabs_) {
        if (std::find(grab.keycodes.begin(), grab.keycodes.end(), press.detail) == grab.keycodes.end())
            continue;
        grabbedKey = true;
        if ((press.state & relevant) == grab.modifiers)
            pressed = &grab;
    }
    // Keys outside the grabs stop here, so repeat_ tracks grabbed keys only.
    if (!grabbedKey)
        return false;
    // Presses with other modifiers count too: a repeat stays one when Super
    // was let go and pressed again while the letter was held.
    const bool newPress = repeat_.press(press.detail, press.time);
    if (!pressed)
        return false;
    // A repeat is kept from Qt as well, but does not reach the handler.
    if (newPress)
        handler_(pressed->id);
    return true;
}

} // namespace vantora
