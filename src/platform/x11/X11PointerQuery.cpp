/*
 * Turns one pointer reply into a PointerSample: the root position is mapped onto the screen list's
 * desk and the state bits become Qt modifiers. The constructor reads the Alt and Super masks over
 * the shared connection, then switches x11_ to a private one if it opens.
 */
#include "platform/x11/X11PointerQuery.h"

#include "platform/x11/X11Keymap.h"
#include "platform/x11/X11Reply.h"
#include "platform/x11/X11Screens.h"

#include <xcb/xcb.h>

namespace vantora {

X11PointerQuery::X11PointerQuery(X11Connection shared, const X11Screens& screens)
    : x11_(shared)
    , screens_(screens)
    , altMask_(X11Keymap(shared.connection).altMask())
    , superMask_(X11Keymap(shared.connection).superMask())
{
    // own_ stays null on the shared connection, so the destructor closes only what was opened
    // here.
    if (const std::optional<X11Connection> own = X11Connection::open()) {
        own_ = own->connection;
        x11_ = *own;
    }
}

X11PointerQuery::~X11PointerQuery()
{
    if (own_)
        xcb_disconnect(own_);
}

Qt::KeyboardModifiers X11PointerQuery::modifiersOf(std::uint16_t state, std::uint16_t altMask, std::uint16_t superMask)
{
    Qt::KeyboardModifiers modifiers;
    // With an altMask of 0x08, a state of 0x0c gives Control and Alt.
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

std::optional<PointerSample> X11PointerQuery::sample() const
{
    xcb_connection_t* c = x11_.connection;
    const auto reply = x11Reply(xcb_query_pointer_reply(c, xcb_query_pointer(c, x11_.root), nullptr));
    if (!reply)
        return std::nullopt;
    const QPoint device(reply->root_x, reply->root_y);
    return PointerSample{screens_.desk().fromDevice(device), modifiersOf(reply->mask, altMask_, superMask_)};
}

} // namespace vantora
