#include "platform/x11/X11Pointer.h"

#include "platform/GlobalSpace.h"
#include "platform/x11/X11Keymap.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdlib>

namespace vantora {

namespace {

// X reports device pixels; under a per-screen scale factor Qt keeps each
// screen's origin in device pixels but its size in logical ones.
QPointF logicalPosition(QPoint device)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        const double ratio = screen->devicePixelRatio();
        if (ratio == 1.0)
            continue;
        const QPoint origin = screen->geometry().topLeft();
        const QRect native(origin, screen->geometry().size() * ratio);
        if (native.contains(device))
            return QPointF(origin) + QPointF(device - origin) / ratio;
    }
    return device;
}

} // namespace

namespace {

// A connection of the pointer's own to the display the application runs on,
// with that display's root window; null when none can be made.
xcb_connection_t* connectOwn(xcb_window_t& root)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i)
        xcb_screen_next(&it);
    if (it.rem == 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    root = it.data->root;
    return connection;
}

} // namespace

X11Pointer::X11Pointer(X11Connection shared)
    : x11_(shared)
    , altMask_(X11Keymap(shared.connection).altMask())
    , superMask_(X11Keymap(shared.connection).superMask())
{
    xcb_window_t root = XCB_WINDOW_NONE;
    own_ = connectOwn(root);
    if (own_)
        x11_ = {own_, root};
}

X11Pointer::~X11Pointer()
{
    if (own_)
        xcb_disconnect(own_);
}

Qt::KeyboardModifiers X11Pointer::modifiersOf(std::uint16_t state, std::uint16_t altMask, std::uint16_t superMask)
{
    Qt::KeyboardModifiers modifiers;
    if (state & XCB_MOD_MASK_SHIFT)
        modifiers |= Qt::ShiftModifier;
    if (state & XCB_MOD_MASK_CONTROL)
        modifiers |= Qt::ControlModifier;
    if (state & altMask)
        modifiers |= Qt::AltModifier;
    if (state & superMask)
        modifiers |= Qt::MetaModifier;
    return modifiers;
}

PointerSample X11Pointer::sample() const
{
    xcb_connection_t* c = x11_.connection;
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, x11_.root), nullptr);
    if (!reply)
        return {};
    const QPoint device(reply->root_x, reply->root_y);
    const std::uint16_t state = reply->mask;
    std::free(reply);
    return {GlobalSpace::current().fromQt(logicalPosition(device)), modifiersOf(state, altMask_, superMask_)};
}

} // namespace vantora
