/*
 * Shows an override-redirect window on its own connection and collects the button presses that
 * reach it. The constructor returns once the server has handled the map request. Presses wait in
 * the connection's queue until presses() drains them into a list that grows for the life of the
 * object.
 */
#include "ProbeWindow.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace vantora::e2e {

ProbeWindow::ProbeWindow(const std::string& display, Rect where, std::uint32_t background)
{
    const Connection c = connectTo(display, "probe window");
    connection_ = c.connection;
    const xcb_screen_t* screen = c.screen;

    window_ = xcb_generate_id(connection_);
    // In the order of the mask's bits, as the server expects: background pixel, override-redirect
    // on, event mask.
    const std::uint32_t values[] = {background, 1, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, std::int16_t(where.x),
                      std::int16_t(where.y), std::uint16_t(where.width), std::uint16_t(where.height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    const std::string name = "Vantora E2E Probe";
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        std::uint32_t(name.size()), name.data());
    const auto cookie = xcb_map_window_checked(connection_, window_);
    if (std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(connection_, cookie),
                                                                          &std::free);
        error)
        throw std::runtime_error("probe window: MapWindow failed, X error " + std::to_string(error->error_code));
}

ProbeWindow::~ProbeWindow()
{
    xcb_destroy_window(connection_, window_);
    xcb_disconnect(connection_);
}

void ProbeWindow::stackBelow(std::uint32_t sibling)
{
    // The sibling must share this window's parent, the root, or the server answers with an error;
    // for a window inside a window manager's frame, that means the frame's id.
    const std::uint32_t values[] = {sibling, XCB_STACK_MODE_BELOW};
    const auto cookie = xcb_configure_window_checked(
        connection_, window_, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    if (std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(connection_, cookie),
                                                                          &std::free);
        error)
        throw std::runtime_error("probe window: restacking failed, X error " + std::to_string(error->error_code));
}

// Does not block: only events that have already arrived are taken, so a press still on its way
// shows up in a later call.
const std::vector<ProbeWindow::Press>& ProbeWindow::presses()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        // The top bit marks events another client sent with SendEvent; masking it off makes these
        // count too.
        if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS) {
            const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
            presses_.push_back({press->root_x, press->root_y, press->detail});
        }
        // xcb hands over each event as allocated memory, including the exposures that are ignored
        // here.
        std::free(event);
    }
    return presses_;
}

} // namespace vantora::e2e
