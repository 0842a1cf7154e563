/*
 * Follows the owner of one X selection over a private connection. The constructor finds the
 * screen's root, checks XFixes, interns the selection's name, subscribes and reads the first
 * state; a step that fails returns early and leaves running_ true with no notifier. From then on
 * the socket notifier drives readEvents, which empties the queue and emits changed() when the
 * state has flipped.
 */
#include "platform/x11/X11CompositorWatch.h"

#include "platform/x11/X11Reply.h"

#include <QSocketNotifier>

#include <xcb/xfixes.h>

#include <cstdlib>
#include <string>

namespace vantora {

X11CompositorWatch::X11CompositorWatch(QObject* parent)
    : QObject(parent)
{
    int screenNumber = 0;
    connection_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection_))
        return;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // The roots come in screen order: for ":0.1" the iterator advances once.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return;
    const xcb_window_t root = screens.data->root;

    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection_, &xcb_xfixes_id);
    auto version = x11Reply(xcb_xfixes_query_version_reply(connection_, xcb_xfixes_query_version(connection_, 5, 0), nullptr));
    if (!xfixes || !xfixes->present || !version)
        return;
    xfixesFirstEvent_ = xfixes->first_event;

    const std::string name = "_NET_WM_CM_S" + std::to_string(screenNumber);
    auto atom = x11Reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, std::uint16_t(name.size()), name.c_str()), nullptr));
    if (!atom)
        return;
    selection_ = atom->atom;
    xcb_xfixes_select_selection_input(connection_, root, selection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // Waiting for this reply also sends the buffered request above, which has no reply of its own.
    running_ = ownerExists();
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &X11CompositorWatch::readEvents);
}

X11CompositorWatch::~X11CompositorWatch()
{
    // The notifier goes first, as it watches the descriptor that disconnecting closes.
    notifier_.reset();
    if (connection_)
        xcb_disconnect(connection_);
}

bool X11CompositorWatch::ownerExists() const
{
    auto owner = x11Reply(
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection_), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

void X11CompositorWatch::readEvents()
{
    bool ownerChanged = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        // The top bit marks events made with SendEvent and is no part of the event's code.
        ownerChanged = ownerChanged || (event->response_type & 0x7f) == xfixesFirstEvent_ + XCB_XFIXES_SELECTION_NOTIFY;
        std::free(event);
    }
    if (xcb_connection_has_error(connection_)) {
        // A broken socket stays readable, so the notifier would fire without end. running_ keeps
        // its last value.
        notifier_->setEnabled(false);
        return;
    }
    // Asked again rather than taken from the events: a manager that hands
    // over to another sends several.
    if (ownerChanged && ownerExists() != running_) {
        running_ = !running_;
        Q_EMIT changed();
    }
}

} // namespace vantora
