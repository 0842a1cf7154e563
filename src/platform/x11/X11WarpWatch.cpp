#include "platform/x11/X11WarpWatch.h"

#include "platform/x11/X11Reply.h"

#include <QSocketNotifier>

#include <xcb/record.h>
#include <xcb/xcbext.h>
#include <xcb/xinput.h>

namespace vantora {

namespace {

// The category of a recorded request; the others are the start and end of
// the data and clients coming and going.
constexpr std::uint8_t fromClient = 1;

std::optional<std::uint32_t> createContext(xcb_connection_t* c)
{
    const xcb_query_extension_reply_t* record = xcb_get_extension_data(c, &xcb_record_id);
    if (!record || !record->present)
        return std::nullopt;
    if (!x11Reply(xcb_record_query_version_reply(c, xcb_record_query_version(c, 1, 13), nullptr)))
        return std::nullopt;

    xcb_record_range_t ranges[2] = {};
    ranges[0].core_requests = {XCB_WARP_POINTER, XCB_WARP_POINTER};
    std::uint32_t count = 1;
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(c, &xcb_input_id);
    if (input && input->present) {
        ranges[1].ext_requests.major = {input->major_opcode, input->major_opcode};
        ranges[1].ext_requests.minor = {XCB_INPUT_XI_WARP_POINTER, XCB_INPUT_XI_WARP_POINTER};
        count = 2;
    }
    const xcb_record_client_spec_t everyone = XCB_RECORD_CS_ALL_CLIENTS;
    const std::uint32_t context = xcb_generate_id(c);
    const auto error = x11Reply(
        xcb_request_check(c, xcb_record_create_context_checked(c, context, 0, 1, count, &everyone, ranges)));
    if (error)
        return std::nullopt;
    return context;
}

} // namespace

std::unique_ptr<X11WarpWatch> X11WarpWatch::start(X11Connection control)
{
    const std::optional<std::uint32_t> context = createContext(control.connection);
    if (!context)
        return nullptr;
    // The server answers an enabled context with a stream of replies until
    // it is disabled, so that connection is good for nothing else.
    const std::optional<X11Connection> data = X11Connection::open();
    if (!data) {
        xcb_record_free_context(control.connection, *context);
        xcb_flush(control.connection);
        return nullptr;
    }
    const unsigned int sequence = xcb_record_enable_context(data->connection, *context).sequence;
    xcb_flush(data->connection);
    return std::make_unique<X11WarpWatch>(control.connection, *context, data->connection, sequence);
}

X11WarpWatch::X11WarpWatch(xcb_connection_t* control, std::uint32_t context, xcb_connection_t* data,
                           unsigned int sequence)
    : control_(control)
    , context_(context)
    , data_(data)
    , sequence_(sequence)
    , notifier_(std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(data), QSocketNotifier::Read))
{
    connect(notifier_.get(), &QSocketNotifier::activated, this, &X11WarpWatch::readData);
}

X11WarpWatch::~X11WarpWatch()
{
    notifier_.reset();
    // Freeing an enabled context disables it first.
    xcb_record_free_context(control_, context_);
    xcb_flush(control_);
    xcb_disconnect(data_);
}

void X11WarpWatch::readData()
{
    bool warp = false;
    void* raw = nullptr;
    xcb_generic_error_t* rawError = nullptr;
    // Several replies answer the one request; a reply-less answer means none
    // is left for now.
    while (xcb_poll_for_reply(data_, sequence_, &raw, &rawError) && (raw || rawError)) {
        const auto reply = x11Reply(static_cast<xcb_record_enable_context_reply_t*>(raw));
        const auto error = x11Reply(rawError);
        raw = nullptr;
        rawError = nullptr;
        if (error)
            break;
        warp |= reply->category == fromClient;
    }
    if (xcb_connection_has_error(data_))
        notifier_->setEnabled(false);
    if (warp)
        Q_EMIT warped();
}

} // namespace vantora
