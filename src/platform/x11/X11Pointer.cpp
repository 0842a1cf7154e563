/*
 * Pushes pointer samples when the X server reports input, rather than asking on a timer. make()
 * picks the source: with XInput 2.1 on a separate connection it builds an X11Pointer, otherwise it
 * hands the same query to a PolledPointer. After start(), raw events wake the socket notifier,
 * readEvents() drains them and asks the throttle for a turn, and sample() queries the pointer and
 * emits changed() if the result is new. The events serve only as a wake-up; position and modifiers
 * come from the query.
 */
#include "platform/x11/X11Pointer.h"

#include "base/Log.h"
#include "platform/PolledPointer.h"
#include "platform/x11/X11PointerQuery.h"
#include "platform/x11/X11Reply.h"
#include "platform/x11/X11WarpWatch.h"

#include <QSocketNotifier>

#include <xcb/xinput.h>

namespace vantora {

namespace {

// The XInput version the server speaks with this connection, once announced
// on it; absent without the extension.
std::optional<std::pair<int, int>> announceInput(xcb_connection_t* c)
{
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(c, &xcb_input_id);
    if (!input || !input->present)
        return std::nullopt;
    const auto reply = x11Reply(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    if (!reply)
        return std::nullopt;
    return std::pair<int, int>(reply->major_version, reply->minor_version);
}

} // namespace

std::unique_ptr<PointerSource> X11Pointer::make(X11Connection shared, const X11Screens& screens)
{
    auto query = std::make_unique<X11PointerQuery>(shared, screens);
    std::optional<X11Connection> events = X11Connection::open();
    const auto version = events ? announceInput(events->connection) : std::nullopt;
    // Raw events reach a client of 2.0 only while nobody grabs the device:
    // the badges would stand still while another program's menu is open.
    if (version && *version >= std::pair(2, 1))
        return std::make_unique<X11Pointer>(std::move(query), *events, version->second);

    // The connection served only as a probe and has no owner on this path, so it is closed here.
    if (events)
        xcb_disconnect(events->connection);
    Log::write(version ? QStringLiteral("the X server has XInput %1.%2, not 2.1; the pointer is asked for 30 times a "
                                       "second.")
                             .arg(version->first)
                             .arg(version->second)
                       : QStringLiteral("the X server has no XInput 2; the pointer is asked for 30 times a second."));
    // The shared_ptr keeps the lambda copyable, which a captured unique_ptr would not.
    return std::make_unique<PolledPointer>(
        [query = std::shared_ptr<X11PointerQuery>(std::move(query))] { return query->sample(); });
}

X11Pointer::X11Pointer(std::unique_ptr<X11PointerQuery> query, X11Connection events, int inputMinor)
    : query_(std::move(query))
    , events_(events)
    , throttle_(interval, [this] { sample(); })
{
    // The caller has already had XInput's answer on this connection, so the data is there. The
    // opcode differs between servers; readEvents() tells XInput's events by it.
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(events_.connection, &xcb_input_id);
    inputOpcode_ = input->major_opcode;
    rawEvents_ = XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS
        | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE;
    // A touch screen reports raw touches rather than raw motion; they need 2.2.
    if (inputMinor >= 2) {
        rawEvents_ |= XCB_INPUT_XI_EVENT_MASK_RAW_TOUCH_BEGIN | XCB_INPUT_XI_EVENT_MASK_RAW_TOUCH_UPDATE
            | XCB_INPUT_XI_EVENT_MASK_RAW_TOUCH_END;
    }
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(events_.connection), QSocketNotifier::Read);
    notifier_->setEnabled(false);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &X11Pointer::readEvents);
}

X11Pointer::~X11Pointer()
{
    // The order matters: stop() still sends a request over the connection, and the notifier must
    // go before the disconnect closes the descriptor it watches.
    stop();
    notifier_.reset();
    xcb_disconnect(events_.connection);
}

PointerSample X11Pointer::current() const
{
    return query_->sample().value_or(PointerSample{});
}

void X11Pointer::start()
{
    if (started_)
        return;
    started_ = true;
    select(true);
    watchWarps();
    notifier_->setEnabled(true);
    // Setting up took round trips on the events connection; what arrived
    // meanwhile waits in its queue, where the notifier cannot see it.
    readEvents();
}

void X11Pointer::stop()
{
    if (!started_)
        return;
    started_ = false;
    notifier_->setEnabled(false);
    warps_.reset();
    select(false);
    throttle_.cancel();
    // With the last sample forgotten, the first one after the next start() counts as new and is
    // emitted even if nothing moved.
    pushed_.reset();
}

void X11Pointer::select(bool on)
{
    // The request reads the mask words straight after the head, one of them as the head's length
    // of 1 says. A word of 0 withdraws the selection.
    struct
    {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, on ? rawEvents_ : 0};
    xcb_input_xi_select_events(events_.connection, events_.root, 1, &mask.head);
    xcb_flush(events_.connection);
}

void X11Pointer::watchWarps()
{
    warps_ = X11WarpWatch::start(events_);
    if (warps_) {
        connect(warps_.get(), &X11WarpWatch::warped, this, [this] { throttle_.request(); });
    } else if (!toldOfWarps_) {
        // start() may run many times, but the log line is written once per object.
        toldOfWarps_ = true;
        Log::write(QStringLiteral("the X server has no RECORD extension; a pointer moved by a program shows at the "
                                  "next input."));
    }
}

void X11Pointer::readEvents()
{
    bool input = false;
    // One read from the socket can queue several events, so the queue is emptied on each wake-up;
    // however many there were, they ask for a single sample.
    while (xcb_generic_event_t* event = xcb_poll_for_event(events_.connection)) {
        // Nothing else is selected on this connection.
        input |= (event->response_type & 0x7f) == XCB_GE_GENERIC
            && reinterpret_cast<const xcb_ge_generic_event_t*>(event)->extension == inputOpcode_;
        std::free(event);
    }
    // A closed socket stays readable, so an enabled notifier would wake the loop without end.
    if (xcb_connection_has_error(events_.connection))
        notifier_->setEnabled(false);
    if (input && started_)
        throttle_.request();
}

void X11Pointer::sample()
{
    const std::optional<PointerSample> now = query_->sample();
    // A key that is no modifier also wakes this, usually without changing the sample; an equal one
    // is not emitted again.
    if (!now || now == pushed_)
        return;
    pushed_ = now;
    Q_EMIT changed(*now);
}

} // namespace vantora
