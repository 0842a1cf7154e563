#include "platform/x11/X11WorkArea.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Reply.h"

#include <QSocketNotifier>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vantora {

namespace {

// The 32-bit values of a property; empty when it is absent or of another
// format.
std::vector<std::uint32_t> values(const xcb_get_property_reply_t* r)
{
    if (!r || r->format != 32)
        return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
    return {data, data + xcb_get_property_value_length(r) / 4};
}

int clampToInt(std::uint32_t value)
{
    return int(std::min<std::uint32_t>(value, INT_MAX));
}

// X11 places and sizes fit in 16 bits; larger numbers are the property
// writer's error, and kept within that range an area's far edge is always
// representable.
int clampToX11(std::uint32_t value)
{
    return int(std::min<std::uint32_t>(value, 0xFFFF));
}

} // namespace

X11WorkArea::X11WorkArea(QObject* parent)
    : QObject(parent)
{
    rescan_.setSingleShot(true);
    rescan_.setInterval(0);
    connect(&rescan_, &QTimer::timeout, this, &X11WorkArea::rescan);

    const std::optional<X11Connection> own = X11Connection::open();
    if (!own)
        return;
    connection_ = own->connection;
    root_ = own->root;
    clientList_ = atom("_NET_CLIENT_LIST");
    strutPartial_ = atom("_NET_WM_STRUT_PARTIAL");
    strut_ = atom("_NET_WM_STRUT");
    currentDesktop_ = atom("_NET_CURRENT_DESKTOP");
    workArea_ = atom("_NET_WORKAREA");
    windowType_ = atom("_NET_WM_WINDOW_TYPE");
    dock_ = atom("_NET_WM_WINDOW_TYPE_DOCK");

    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &X11WorkArea::readEvents);
    // Known before the first badge is placed.
    rescan();
}

X11WorkArea::~X11WorkArea()
{
    notifier_.reset();
    if (connection_)
        xcb_disconnect(connection_);
}

xcb_atom_t X11WorkArea::atom(const char* name) const
{
    auto r = x11Reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<Strut> X11WorkArea::strutsOf(std::span<const std::uint32_t> v)
{
    std::vector<Strut> struts;
    if (v.size() < 4)
        return struts;
    const bool partial = v.size() >= 12;
    const Strut::Edge edges[] = {Strut::Edge::left, Strut::Edge::right, Strut::Edge::top, Strut::Edge::bottom};
    for (std::size_t i = 0; i < 4; ++i) {
        if (v[i] == 0)
            continue;
        const int start = partial ? clampToInt(v[4 + 2 * i]) : 0;
        const int end = partial ? clampToInt(v[5 + 2 * i]) : INT_MAX;
        struts.push_back({edges[i], clampToInt(v[i]), start, end});
    }
    return struts;
}

void X11WorkArea::readEvents()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        if (concerns(*event))
            rescan_.start();
        std::free(event);
    }
    if (xcb_connection_has_error(connection_))
        notifier_->setEnabled(false);
}

bool X11WorkArea::concerns(const xcb_generic_event_t& event) const
{
    switch (event.response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const xcb_atom_t changed = reinterpret_cast<const xcb_property_notify_event_t&>(event).atom;
        return changed == clientList_ || changed == strutPartial_ || changed == strut_ || changed == currentDesktop_
            || changed == workArea_;
    }
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_DESTROY_NOTIFY:
    case XCB_REPARENT_NOTIFY:
        return watchingChildren_;
    default:
        return false;
    }
}

void X11WorkArea::rescan()
{
    bool managed = false;
    const std::vector<xcb_window_t> windows = candidates(managed);
    // Without a window manager's list of clients, the windows come and go
    // as children of the root; with one, its list says when they do, and the
    // root's children (moved and restacked all the time) need no watching.
    const std::uint32_t rootEvents
        = XCB_EVENT_MASK_PROPERTY_CHANGE | (managed ? 0 : XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &rootEvents);
    watchingChildren_ = !managed;

    Reservations next{strutsOfWindows(windows), publishedAreas()};
    xcb_flush(connection_);
    // Events that arrived while the replies were read wait in the queue,
    // where the socket notifier does not see them.
    readEvents();
    if (next == reserved_)
        return;
    reserved_ = std::move(next);
    Q_EMIT changed();
}

std::vector<xcb_window_t> X11WorkArea::candidates(bool& managed)
{
    auto list = x11Reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, clientList_, XCB_ATOM_WINDOW, 0, 1 << 16), nullptr));
    if (list && list->type == XCB_ATOM_WINDOW && list->format == 32) {
        managed = true;
        return values(list.get());
    }
    managed = false;
    auto tree = x11Reply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

std::vector<Strut> X11WorkArea::strutsOfWindows(const std::vector<xcb_window_t>& windows)
{
    struct Asked
    {
        xcb_window_t window;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t type;
        xcb_get_property_cookie_t partial;
        xcb_get_property_cookie_t full;
    };
    // All questions first, then all answers: one round trip for every window.
    std::vector<Asked> asked;
    asked.reserve(windows.size());
    for (const xcb_window_t window : windows) {
        asked.push_back({window, xcb_get_window_attributes(connection_, window),
                         xcb_get_property(connection_, 0, window, windowType_, XCB_ATOM_ATOM, 0, 16),
                         xcb_get_property(connection_, 0, window, strutPartial_, XCB_ATOM_CARDINAL, 0, 12),
                         xcb_get_property(connection_, 0, window, strut_, XCB_ATOM_CARDINAL, 0, 4)});
    }
    std::vector<Strut> struts;
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    for (const Asked& a : asked) {
        auto attributes = x11Reply(xcb_get_window_attributes_reply(connection_, a.attributes, nullptr));
        auto type = x11Reply(xcb_get_property_reply(connection_, a.type, nullptr));
        auto partial = x11Reply(xcb_get_property_reply(connection_, a.partial, nullptr));
        auto full = x11Reply(xcb_get_property_reply(connection_, a.full, nullptr));
        std::vector<std::uint32_t> v = values(partial.get());
        if (v.size() < 12)
            v = values(full.get());
        const std::vector<std::uint32_t> types = values(type.get());
        // Docks and windows with struts are watched for struts that change;
        // other windows change their properties all the time and are not.
        // (Errors for windows gone meanwhile arrive as events and are passed
        // over.)
        if (!v.empty() || std::find(types.begin(), types.end(), dock_) != types.end())
            xcb_change_window_attributes(connection_, a.window, XCB_CW_EVENT_MASK, &events);
        // A hidden panel keeps nothing.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const std::vector<Strut> own = strutsOf(v);
        struts.insert(struts.end(), own.begin(), own.end());
    }
    return struts;
}

std::vector<QRect> X11WorkArea::publishedAreas()
{
    auto desktop = x11Reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, currentDesktop_, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    const std::vector<std::uint32_t> current = values(desktop.get());
    const std::string name = "_GTK_WORKAREAS_D" + std::to_string(current.empty() ? 0 : current.front());
    auto exists = x11Reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 1, std::uint16_t(name.size()), name.c_str()), nullptr));
    if (!exists || exists->atom == XCB_ATOM_NONE)
        return {};
    auto areas = x11Reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, exists->atom, XCB_ATOM_CARDINAL, 0, 4 * 64), nullptr));
    return areasOf(values(areas.get()));
}

std::vector<QRect> X11WorkArea::areasOf(std::span<const std::uint32_t> v)
{
    std::vector<QRect> result;
    for (std::size_t i = 0; i + 3 < v.size(); i += 4)
        result.emplace_back(clampToX11(v[i]), clampToX11(v[i + 1]), clampToX11(v[i + 2]), clampToX11(v[i + 3]));
    return result;
}

} // namespace vantora
