/* vantora-wl-pointer move X Y | click: moves the pointer of a wlroots
 * compositor to a point of its layout, or clicks the left button there, as a
 * virtual pointer device. The layout's extent comes from the outputs' logical
 * geometry, since absolute motion spans the whole layout. */
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <time.h>
#include <wayland-client.h>

#define MAX_OUTPUTS 16

// An output and its place in the layout. The geometry stays zero until the xdg events fill it in,
// which main asks for only when the pointer has to move.
struct output {
    struct wl_output *output;
    struct zxdg_output_v1 *xdg;
    int x, y, width, height;
};

// What the registry handler collects for main. Entries of outputs serve as listener data, so the
// array must stay in place while events are dispatched.
struct state {
    struct wl_seat *seat;
    struct zwlr_virtual_pointer_manager_v1 *pointers;
    struct zxdg_output_manager_v1 *xdg_outputs;
    struct output outputs[MAX_OUTPUTS];
    int output_count;
};

// The first seat is kept and further ones are ignored, as are outputs beyond MAX_OUTPUTS, which
// then don't count towards the layout's extent.
static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    struct state *state = data;
    (void)version;
    if (strcmp(interface, wl_seat_interface.name) == 0 && !state->seat)
        state->seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        state->pointers = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
    else if (strcmp(interface, zxdg_output_manager_v1_interface.name) == 0)
        state->xdg_outputs = wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, 2);
    else if (strcmp(interface, wl_output_interface.name) == 0 && state->output_count < MAX_OUTPUTS)
        state->outputs[state->output_count++].output = wl_registry_bind(registry, name, &wl_output_interface, 1);
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

static void logical_position(void *data, struct zxdg_output_v1 *xdg, int32_t x, int32_t y)
{
    struct output *output = data;
    (void)xdg;
    output->x = x;
    output->y = y;
}

static void logical_size(void *data, struct zxdg_output_v1 *xdg, int32_t width, int32_t height)
{
    struct output *output = data;
    (void)xdg;
    output->width = width;
    output->height = height;
}

static void ignore_done(void *data, struct zxdg_output_v1 *xdg)
{
    (void)data, (void)xdg;
}

static void ignore_text(void *data, struct zxdg_output_v1 *xdg, const char *text)
{
    (void)data, (void)xdg, (void)text;
}

// Filled by position, so the order must follow the protocol's events: position, size, done, name,
// description.
static const struct zxdg_output_v1_listener xdg_output_listener = {
    logical_position, logical_size, ignore_done, ignore_text, ignore_text};

// Event times are 32-bit milliseconds from a clock that doesn't jump when the date is set; the
// value wraps after about 49 days.
static uint32_t now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint32_t)(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

static int usage(void)
{
    fprintf(stderr, "usage: vantora-wl-pointer move X Y | click [X Y] | drag X1 Y1 X2 Y2\n");
    return 2;
}

// Turns a layout point into absolute motion, which is a position within an extent, both counted
// from the layout's top left corner. With outputs from -1280 to 0 and from 0 to 1920, x 100 is
// sent as 1380 of 3200.
static int move(struct state *state, struct zwlr_virtual_pointer_v1 *pointer, long x, long y)
{
    int left = 0, top = 0, right = 0, bottom = 0;
    // The first output sets all four edges; starting from zero alone would stretch the box to the
    // origin for a layout that lies away from it.
    for (int i = 0; i < state->output_count; ++i) {
        const struct output *o = &state->outputs[i];
        if (i == 0 || o->x < left)
            left = o->x;
        if (i == 0 || o->y < top)
            top = o->y;
        if (i == 0 || o->x + o->width > right)
            right = o->x + o->width;
        if (i == 0 || o->y + o->height > bottom)
            bottom = o->y + o->height;
    }
    // The right and bottom edges are exclusive: with right at 1920, 1919 is the last x accepted.
    // With no outputs the box is empty and every point is refused. Only the surrounding box is
    // tested, so a point in a gap between outputs passes.
    if (right <= left || bottom <= top || x < left || x >= right || y < top || y >= bottom) {
        fprintf(stderr, "vantora-wl-pointer: %ld,%ld is outside the layout %d,%d-%d,%d\n", x, y, left, top, right,
                bottom);
        return 1;
    }
    zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), (uint32_t)(x - left), (uint32_t)(y - top),
                                            (uint32_t)(right - left), (uint32_t)(bottom - top));
    // A frame closes a group of events that belong together; clients act on them once it arrives.
    zwlr_virtual_pointer_v1_frame(pointer);
    return 0;
}

static void button(struct zwlr_virtual_pointer_v1 *pointer, uint32_t state)
{
    zwlr_virtual_pointer_v1_button(pointer, now_ms(), BTN_LEFT, state);
    zwlr_virtual_pointer_v1_frame(pointer);
}

/* Press at the start, move there in steps, release at the end: one device
   throughout, as a hand on a mouse would. */
static int drag(struct wl_display *display, struct state *state, struct zwlr_virtual_pointer_v1 *pointer,
                long x1, long y1, long x2, long y2)
{
    const int steps = 10;
    // A start outside the layout ends the drag before the button goes down.
    if (move(state, pointer, x1, y1) != 0)
        return 1;
    // The compositor must have handled the motion before the press, so that the press lands at the
    // start point.
    wl_display_roundtrip(display);
    button(pointer, WL_POINTER_BUTTON_STATE_PRESSED);
    wl_display_roundtrip(display);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing keeps rounding from adding up: from 100 to 105 the first
        // step stays at 100, and the tenth is exactly 105.
        if (move(state, pointer, x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps) != 0)
            return 1;
        wl_display_roundtrip(display);
        // Spreads the ten steps over at least 200 ms, so clients see a movement and not a single
        // jump.
        usleep(20000);
    }
    button(pointer, WL_POINTER_BUTTON_STATE_RELEASED);
    return 0;
}

// Press and release go in frames of their own, so they arrive as two separate changes.
static void click(struct zwlr_virtual_pointer_v1 *pointer)
{
    zwlr_virtual_pointer_v1_button(pointer, now_ms(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    zwlr_virtual_pointer_v1_frame(pointer);
    zwlr_virtual_pointer_v1_button(pointer, now_ms(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(pointer);
}

int main(int argc, char **argv)
{
    // The modes overlap on purpose: "click 10 20" is both moving and clicking, so it moves first
    // and then clicks, while a bare "click" leaves the pointer where it is. A drag counts as
    // moving because it needs the output geometry too.
    const int dragging = argc == 6 && strcmp(argv[1], "drag") == 0;
    const int clicking = (argc == 2 || argc == 4) && strcmp(argv[1], "click") == 0;
    const int moving = (argc == 4 && (strcmp(argv[1], "move") == 0 || clicking)) || dragging;
    if (!moving && !clicking)
        return usage();

    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "vantora-wl-pointer: no Wayland display\n");
        return 1;
    }
    struct state state = {0};
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &state);
    wl_display_roundtrip(display);
    // A bare click works without output geometry, so that is demanded only when moving.
    if (!state.pointers || (moving && !state.xdg_outputs)) {
        fprintf(stderr, "vantora-wl-pointer: the compositor offers no virtual pointer or output geometry\n");
        return 1;
    }
    if (moving) {
        for (int i = 0; i < state.output_count; ++i) {
            struct output *o = &state.outputs[i];
            o->xdg = zxdg_output_manager_v1_get_xdg_output(state.xdg_outputs, o->output);
            zxdg_output_v1_add_listener(o->xdg, &xdg_output_listener, o);
        }
        // Brings in the position and size of each output, which move() relies on.
        wl_display_roundtrip(display);
    }

    struct zwlr_virtual_pointer_v1 *pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(state.pointers, state.seat);
    /* A seat without a pointer gains one with this device: clients bind
       theirs only once they hear of it, and would miss what comes first. */
    wl_display_roundtrip(display);
    // The round trip only shows that the compositor knows the device; the pause gives clients time
    // to react to the new pointer.
    usleep(300000);

    int status = 0;
    if (dragging)
        status = drag(display, &state, pointer, strtol(argv[2], NULL, 10), strtol(argv[3], NULL, 10),
                      strtol(argv[4], NULL, 10), strtol(argv[5], NULL, 10));
    else if (moving)
        status = move(&state, pointer, strtol(argv[2], NULL, 10), strtol(argv[3], NULL, 10));
    // Skipped when the move was refused, so no click lands at the old position. The round trip has
    // the motion handled before the button.
    if (clicking && status == 0) {
        wl_display_roundtrip(display);
        click(pointer);
    }
    // The device goes with the connection: the compositor must have taken the
    // events before.
    if (wl_display_roundtrip(display) < 0)
        status = 1;
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return status;
}
