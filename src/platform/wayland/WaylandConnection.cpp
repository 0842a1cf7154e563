/*
 * Connects to the Wayland compositor, binds the globals it finds there and passes pointer and
 * keyboard input to the listener of the focused surface. open() makes one roundtrip, so the
 * globals are known when it returns. Outputs found before watchOutputs() wait in
 * unclaimedOutputs_; later ones go straight to the caller's callbacks. watchOutputs() also ties
 * the display's descriptor to Qt's event loop, where readEvents() dispatches and flush() sends.
 * The first error ends in checkError(), which sets lost_ and emits lost(); reading, flushing and
 * roundtrips do nothing from then on.
 */
#include "platform/wayland/WaylandConnection.h"

#include "WaylandProtocols.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <unistd.h>

namespace vantora {

namespace {

// Versions this program speaks; a compositor may offer less.
constexpr std::uint32_t wantedCompositor = 4;
constexpr std::uint32_t wantedLayerShell = 3;
constexpr std::uint32_t wantedOutputManager = 3;
constexpr std::uint32_t wantedOutput = 4;
// The pointer and keyboard listeners below cover the events up to this version. Raising it means
// adding handlers for whatever events the newer version brings.
constexpr std::uint32_t wantedSeat = 5;

// Binds at the lower of the two versions, since asking for more than is offered is a protocol
// error: offered 7 and wanted 5 gives 5, offered 2 and wanted 4 gives 2. Callers that must know
// which requests they may use take the result through bound.
template<typename Proxy>
Proxy* bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface, std::uint32_t offered,
            std::uint32_t wanted, std::uint32_t* bound = nullptr)
{
    const std::uint32_t version = std::min(offered, wanted);
    if (bound)
        *bound = version;
    return static_cast<Proxy*>(wl_registry_bind(registry, name, interface, version));
}

} // namespace

// The seat's listeners, which find the surface's listener and pass on.
struct ConnectionCallbacks
{
    // Every listener is added with the connection as its data, which is what makes this cast
    // valid.
    static WaylandConnection& self(void* data) { return *static_cast<WaylandConnection*>(data); }

    static void capabilities(void* data, wl_seat*, std::uint32_t caps) { self(data).bindSeatDevices(caps); }
    static void name(void*, wl_seat*, const char*) {}

    // Motion and button events name no surface, so the focus is remembered here for them. It is
    // kept even when the surface has no listener: one set later gets the motion that follows.
    // Coordinates are fixed point in 1/256 steps, so a raw 2688 becomes 10.5.
    static void enter(void* data, wl_pointer*, std::uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y)
    {
        auto& c = self(data);
        c.pointerFocus_ = surface;
        if (SeatListener* l = c.listenerOf(surface))
            l->pointerEntered(wl_fixed_to_double(x), wl_fixed_to_double(y));
    }
    static void leave(void* data, wl_pointer*, std::uint32_t, wl_surface* surface)
    {
        auto& c = self(data);
        // Looked up by the event's own surface, which may be null if the surface has been
        // destroyed meanwhile; listenerOf() takes that.
        if (SeatListener* l = c.listenerOf(surface))
            l->pointerLeft();
        c.pointerFocus_ = nullptr;
    }
    static void motion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y)
    {
        auto& c = self(data);
        if (SeatListener* l = c.listenerOf(c.pointerFocus_))
            l->pointerMoved(wl_fixed_to_double(x), wl_fixed_to_double(y));
    }
    // The button is passed on as the Linux input event code the compositor sends.
    static void button(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
                       std::uint32_t state)
    {
        auto& c = self(data);
        if (SeatListener* l = c.listenerOf(c.pointerFocus_))
            l->buttonChanged(button, state == WL_POINTER_BUTTON_STATE_PRESSED);
    }
    // Unused, but the entries must be there: libwayland aborts the program when an event meets a
    // null handler.
    static void axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
    static void frame(void*, wl_pointer*) {}
    static void axisSource(void*, wl_pointer*, std::uint32_t) {}
    static void axisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
    static void axisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

    // The descriptor belongs to the receiver, so each keymap event would leak one if it were left
    // open.
    static void keymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t)
    {
        // Only a handful of keys by their codes are wanted; no keymap needed.
        ::close(fd);
    }
    // Keys already held when the focus arrives are ignored; listeners hear of changes only.
    static void keyEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*)
    {
        self(data).keyboardFocus_ = surface;
    }
    static void keyLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*)
    {
        self(data).keyboardFocus_ = nullptr;
    }
    // The key is a Linux input event code, 8 below the XKB keycode: Escape is 1 here, not 9.
    static void key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state)
    {
        auto& c = self(data);
        if (SeatListener* l = c.listenerOf(c.keyboardFocus_))
            l->keyChanged(key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
    }
    static void modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                          std::uint32_t)
    {
    }
    static void repeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version)
    {
        WaylandConnection::global(data, registry, name, interface, version);
    }
    static void globalRemove(void* data, wl_registry* registry, std::uint32_t name)
    {
        WaylandConnection::globalRemove(data, registry, name);
    }
};

namespace {

// libwayland keeps a pointer to a listener table, not a copy, so the tables are static and outlive
// every proxy that uses them.
const wl_registry_listener registryListener = {
    .global = ConnectionCallbacks::global,
    .global_remove = ConnectionCallbacks::globalRemove,
};

const wl_seat_listener seatListener = {
    .capabilities = ConnectionCallbacks::capabilities,
    .name = ConnectionCallbacks::name,
};

const wl_pointer_listener pointerListener = {
    .enter = ConnectionCallbacks::enter,
    .leave = ConnectionCallbacks::leave,
    .motion = ConnectionCallbacks::motion,
    .button = ConnectionCallbacks::button,
    .axis = ConnectionCallbacks::axis,
    .frame = ConnectionCallbacks::frame,
    .axis_source = ConnectionCallbacks::axisSource,
    .axis_stop = ConnectionCallbacks::axisStop,
    .axis_discrete = ConnectionCallbacks::axisDiscrete,
};

const wl_keyboard_listener keyboardListener = {
    .keymap = ConnectionCallbacks::keymap,
    .enter = ConnectionCallbacks::keyEnter,
    .leave = ConnectionCallbacks::keyLeave,
    .key = ConnectionCallbacks::key,
    .modifiers = ConnectionCallbacks::modifiers,
    .repeat_info = ConnectionCallbacks::repeatInfo,
};

} // namespace

std::unique_ptr<WaylandConnection> WaylandConnection::open(QString* error)
{
    // A null name lets libwayland pick the display from the environment.
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        if (error)
            *error = QStringLiteral("cannot connect to the Wayland compositor: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    // The connection owns the display from here on, so the early return below disconnects it as
    // well.
    std::unique_ptr<WaylandConnection> connection(new WaylandConnection(display));
    // The globals are announced and bound during this call. One that the compositor lacks is no
    // error here. Nobody can be connected to lost() yet, so a failure is told by the return value.
    if (!connection->roundtrip()) {
        if (error)
            *error = QStringLiteral("the Wayland compositor did not answer");
        return nullptr;
    }
    return connection;
}

WaylandConnection::WaylandConnection(wl_display* display)
    : display_(display)
{
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, this);
}

WaylandConnection::~WaylandConnection()
{
    // The notifier goes first, as it watches a descriptor that disconnecting closes. The proxies
    // follow, and the display comes last because none of them may be touched after it.
    notifier_.reset();
    // Only outputs nobody took: those given to the added callback are the receiver's to destroy,
    // before this connection goes.
    for (const auto& [name, output] : unclaimedOutputs_)
        wl_output_destroy(output);
    if (keyboard_)
        wl_keyboard_destroy(keyboard_);
    if (pointer_)
        wl_pointer_destroy(pointer_);
    if (seat_)
        wl_seat_destroy(seat_);
    if (outputManager_)
        zxdg_output_manager_v1_destroy(outputManager_);
    if (viewporter_)
        wp_viewporter_destroy(viewporter_);
    if (fractionalScale_)
        wp_fractional_scale_manager_v1_destroy(fractionalScale_);
    if (layerShell_)
        zwlr_layer_shell_v1_destroy(layerShell_);
    if (shm_)
        wl_shm_destroy(shm_);
    if (compositor_)
        wl_compositor_destroy(compositor_);
    wl_registry_destroy(registry_);
    // Disconnecting does not send what is still buffered, such as the destroy requests just made.
    wl_display_flush(display_);
    wl_display_disconnect(display_);
}

// Runs for each global, at startup and whenever one appears later. The name is the registry's
// number for the object, which is also how its removal is announced.
void WaylandConnection::global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                               std::uint32_t version)
{
    auto& self = *static_cast<WaylandConnection*>(data);
    const std::string_view is(interface);
    if (is == wl_compositor_interface.name) {
        self.compositor_ = bind<wl_compositor>(registry, name, &wl_compositor_interface, version, wantedCompositor);
    } else if (is == wl_shm_interface.name) {
        self.shm_ = bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (is == zwlr_layer_shell_v1_interface.name) {
        self.layerShell_ = bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version,
                                                     wantedLayerShell, &self.layerShellVersion_);
    } else if (is == zxdg_output_manager_v1_interface.name) {
        self.outputManager_ = bind<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface,
                                                           version, wantedOutputManager, &self.outputVersion_);
    } else if (is == wp_viewporter_interface.name) {
        self.viewporter_ = bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
    } else if (is == wp_fractional_scale_manager_v1_interface.name) {
        self.fractionalScale_ = bind<wp_fractional_scale_manager_v1>(
            registry, name, &wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (is == "zxdg_decoration_manager_v1") {
        // Only the presence of this global matters, so it is noted and not bound.
        self.decoratesWindows_ = true;
    } else if (is == wl_seat_interface.name && !self.seat_) {
        // The first seat is the one used; further seats match no branch. The listener is added
        // before the next dispatch, so the first capabilities event is not missed.
        self.seat_ = bind<wl_seat>(registry, name, &wl_seat_interface, version, wantedSeat);
        wl_seat_add_listener(self.seat_, &seatListener, &self);
    } else if (is == wl_output_interface.name) {
        auto* output = bind<wl_output>(registry, name, &wl_output_interface, version, wantedOutput);
        if (self.outputEvents_.added)
            self.outputEvents_.added(name, output);
        else
            self.unclaimedOutputs_.emplace_back(name, output);
    }
}

void WaylandConnection::globalRemove(void* data, wl_registry*, std::uint32_t name)
{
    auto& self = *static_cast<WaylandConnection*>(data);
    const auto unclaimed = std::find_if(self.unclaimedOutputs_.begin(), self.unclaimedOutputs_.end(),
                                        [name](const auto& entry) { return entry.first == name; });
    // An output that vanishes before anyone took it is dropped here, so watchOutputs() will not
    // hand out a dead one.
    if (unclaimed != self.unclaimedOutputs_.end()) {
        wl_output_destroy(unclaimed->second);
        self.unclaimedOutputs_.erase(unclaimed);
        return;
    }
    // Removals of globals other than outputs end up here too, so the receiver must ignore names it
    // does not know.
    if (self.outputEvents_.removed)
        self.outputEvents_.removed(name);
}

// The event carries the full set of capabilities, not a change, so it is compared with what
// exists. With 3 (pointer 1, keyboard 2) both devices are made; a following 2 drops the pointer
// and leaves the keyboard as it is.
void WaylandConnection::bindSeatDevices(std::uint32_t capabilities)
{
    const bool hasPointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    const bool hasKeyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (hasPointer && !pointer_) {
        pointer_ = wl_seat_get_pointer(seat_);
        wl_pointer_add_listener(pointer_, &pointerListener, this);
    } else if (!hasPointer && pointer_) {
        wl_pointer_destroy(pointer_);
        pointer_ = nullptr;
        // No leave event can come from a destroyed device, so the focus is cleared by hand.
        pointerFocus_ = nullptr;
    }
    if (hasKeyboard && !keyboard_) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &keyboardListener, this);
    } else if (!hasKeyboard && keyboard_) {
        wl_keyboard_destroy(keyboard_);
        keyboard_ = nullptr;
        keyboardFocus_ = nullptr;
    }
}

// Needs Qt's event dispatcher to exist already. A second call replaces the callbacks but keeps the
// notifier and its connections.
void WaylandConnection::watchOutputs(OutputEvents events)
{
    outputEvents_ = std::move(events);
    // The list is emptied before the callbacks run, so each output is handed over once and the
    // loop works on a list nothing else changes.
    const auto unclaimed = std::exchange(unclaimedOutputs_, {});
    for (const auto& [name, output] : unclaimed)
        outputEvents_.added(name, output);

    // From now on the connection lives in the event loop.
    if (notifier_)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &WaylandConnection::readEvents);
    // Requests made while handling the toolkit's events go out before the
    // loop sleeps; at rest the loop does not run, so this costs nothing then.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &flusher_,
            [this] { flush(); });
}

// A null listener unregisters the surface. The map holds plain pointers, so this must happen
// before the listener or the surface goes away.
void WaylandConnection::setSeatListener(wl_surface* surface, SeatListener* listener)
{
    if (listener) {
        seatListeners_[surface] = listener;
        return;
    }
    seatListeners_.erase(surface);
    // Otherwise a new surface at the same address could receive input meant for the old one.
    if (pointerFocus_ == surface)
        pointerFocus_ = nullptr;
    if (keyboardFocus_ == surface)
        keyboardFocus_ = nullptr;
}

// The surface serves only as a key and is never dereferenced.
SeatListener* WaylandConnection::listenerOf(wl_surface* surface) const
{
    if (!surface)
        return nullptr;
    const auto found = seatListeners_.find(surface);
    return found == seatListeners_.end() ? nullptr : found->second;
}

// Follows libwayland's reading protocol: prepare_read succeeds only once the queue is empty, and a
// success must be followed by a read or a cancel. The return inside the loop comes before any
// success, so it has nothing to cancel.
void WaylandConnection::readEvents()
{
    if (lost_)
        return;
    // Events other readers queued first, then the socket's.
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0)
            return checkError();
    }
    if (wl_display_read_events(display_) < 0)
        return checkError();
    // Reading only queues the events; this runs their handlers.
    if (wl_display_dispatch_pending(display_) < 0)
        return checkError();
    flush();
}

void WaylandConnection::flush()
{
    if (lost_)
        return;
    // EAGAIN means the socket is full: the rest stays buffered for a later flush.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN)
        checkError();
}

// Blocks until the compositor has handled every request made so far. Events that arrive meanwhile
// are dispatched inside the call, so callers must expect their handlers to run before it returns.
bool WaylandConnection::roundtrip()
{
    if (lost_)
        return false;
    if (wl_display_roundtrip(display_) < 0) {
        checkError();
        return false;
    }
    return true;
}

void WaylandConnection::checkError()
{
    if (lost_)
        return;
    // Set first, so lost() is emitted once however many calls fail.
    lost_ = true;
    // A dead socket stays readable and would wake the loop without end.
    if (notifier_)
        notifier_->setEnabled(false);
    const int code = wl_display_get_error(display_);
    QString reason;
    const wl_interface* interface = nullptr;
    std::uint32_t id = 0;
    // Only a protocol error has an object to name. Code 2 on surface 14 reads "protocol error 2 on
    // wl_surface@14"; an unknown interface shows as "?".
    if (code == EPROTO) {
        const std::uint32_t protocolCode = wl_display_get_protocol_error(display_, &interface, &id);
        reason = QStringLiteral("protocol error %1 on %2@%3")
                     .arg(protocolCode)
                     .arg(QString::fromLatin1(interface ? interface->name : "?"))
                     .arg(id);
    } else {
        reason = QString::fromLocal8Bit(std::strerror(code ? code : errno));
    }
    Q_EMIT lost(reason);
}

} // namespace vantora
