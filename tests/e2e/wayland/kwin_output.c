/* Changes one of KWin's outputs as the display settings do, through KWin's
   output management:
     vantora-kwin-output disable NAME           switches it off
     vantora-kwin-output scale NAME FACTOR      sets its scale (2, 1.5)
     vantora-kwin-output transform NAME DEGREES turns it (0, 90, 180, 270)
   Exits 0 once KWin has applied it. */
#include "kde-output-device-v2-client-protocol.h"
#include "kde-output-management-v2-client-protocol.h"
#include "wl_connect.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

#define MAX_DEVICES 16

/* One announced output. Its address is the listener's data, so entries stay in the static array
   and never move. A name longer than 63 bytes is cut to fit. */
struct device {
    struct kde_output_device_v2 *proxy;
    char name[64];
};

static struct kde_output_management_v2 *management;
static struct device devices[MAX_DEVICES];
static int device_count;
static int outcome; /* 0 waiting, 1 applied, -1 failed */

/* This and the other empty handlers exist because libwayland aborts the client when an event
   arrives whose listener slot is null. Handlers are shared between events with the same argument
   types. */
static void geometry(void *d, struct kde_output_device_v2 *o, int32_t x, int32_t y, int32_t pw, int32_t ph,
                     int32_t sub, const char *make, const char *model, int32_t transform)
{
    (void)d, (void)o, (void)x, (void)y, (void)pw, (void)ph, (void)sub, (void)make, (void)model, (void)transform;
}
static void current_mode(void *d, struct kde_output_device_v2 *o, struct kde_output_device_mode_v2 *m) { (void)d, (void)o, (void)m; }
static void mode(void *d, struct kde_output_device_v2 *o, struct kde_output_device_mode_v2 *m) { (void)d, (void)o, (void)m; }
static void done(void *d, struct kde_output_device_v2 *o) { (void)d, (void)o; }
static void scale(void *d, struct kde_output_device_v2 *o, wl_fixed_t f) { (void)d, (void)o, (void)f; }
static void text(void *d, struct kde_output_device_v2 *o, const char *t) { (void)d, (void)o, (void)t; }
static void number(void *d, struct kde_output_device_v2 *o, int32_t n) { (void)d, (void)o, (void)n; }
static void unsigned_number(void *d, struct kde_output_device_v2 *o, uint32_t n) { (void)d, (void)o, (void)n; }
/* The name is the one property kept, since main finds its target by it; d is the array entry
   passed when the listener was added. */
static void name(void *d, struct kde_output_device_v2 *o, const char *n)
{
    (void)o;
    struct device *device = d;
    snprintf(device->name, sizeof device->name, "%s", n);
}

static const struct kde_output_device_v2_listener device_listener = {
    .geometry = geometry,
    .current_mode = current_mode,
    .mode = mode,
    .done = done,
    .scale = scale,
    .edid = text,
    .enabled = number,
    .uuid = text,
    .serial_number = text,
    .eisa_id = text,
    .capabilities = unsigned_number,
    .overscan = unsigned_number,
    .vrr_policy = unsigned_number,
    .rgb_range = unsigned_number,
    .name = name,
};

/* Either answer makes outcome nonzero, which ends the wait in main. */
static void applied(void *d, struct kde_output_configuration_v2 *c) { (void)d, (void)c, outcome = 1; }
static void failed(void *d, struct kde_output_configuration_v2 *c) { (void)d, (void)c, outcome = -1; }
static const struct kde_output_configuration_v2_listener configuration_listener = {.applied = applied, .failed = failed};

/* Runs for each global the compositor announces. Output devices beyond MAX_DEVICES are left
   unbound and so can't be found by name. */
static void global(void *d, struct wl_registry *registry, uint32_t id, const char *interface, uint32_t version)
{
    (void)d;
    if (strcmp(interface, kde_output_management_v2_interface.name) == 0) {
        management = wl_registry_bind(registry, id, &kde_output_management_v2_interface, 1);
    } else if (strcmp(interface, kde_output_device_v2_interface.name) == 0 && device_count < MAX_DEVICES) {
        struct device *device = &devices[device_count++];
        /* Binding at version 2 at most keeps a newer compositor from sending events that
           device_listener has no slot for, while an older one is bound at the version it offers. */
        device->proxy = wl_registry_bind(registry, id, &kde_output_device_v2_interface, version < 2 ? version : 2);
        /* Added right after the bind, before control returns to the dispatcher, so the first
           events of the device are not lost. */
        kde_output_device_v2_add_listener(device->proxy, &device_listener, device);
    }
}
static void global_remove(void *d, struct wl_registry *r, uint32_t id) { (void)d, (void)r, (void)id; }
static const struct wl_registry_listener registry_listener = {.global = global, .global_remove = global_remove};

int main(int argc, char **argv)
{
    /* At most one of the three is true, as each needs its own word. The argument count is tested
       first, so argv is not read past its end. The scale must be above zero, which also refuses
       text, for which atof gives 0. Bad usage exits with 2, later failures with 1. */
    const int disable = argc == 3 && strcmp(argv[1], "disable") == 0;
    const int scale = argc == 4 && strcmp(argv[1], "scale") == 0 && atof(argv[3]) > 0;
    const int transform = argc == 4 && strcmp(argv[1], "transform") == 0;
    if (!disable && !scale && !transform) {
        fprintf(stderr, "usage: %s disable NAME | scale NAME FACTOR | transform NAME DEGREES\n", argv[0]);
        return 2;
    }
    struct wl_display *display = connect_and_list_globals(&registry_listener, NULL, 1);
    /* The devices' own events follow their binding; this round trip brings in the names compared
       below. */
    wl_display_roundtrip(display);
    struct device *target = NULL;
    for (int i = 0; i < device_count; ++i) {
        if (strcmp(devices[i].name, argv[2]) == 0)
            target = &devices[i];
    }
    if (!management || !target) {
        fprintf(stderr, "no output management or no output named %s\n", argv[2]);
        return 1;
    }
    /* Changes are gathered in this object and take effect together on apply. */
    struct kde_output_configuration_v2 *configuration = kde_output_management_v2_create_configuration(management);
    kde_output_configuration_v2_add_listener(configuration, &configuration_listener, NULL);
    /* A factor of 1.5 travels as 384 in Wayland's 24.8 fixed point. Degrees become quarter turns
       by whole division: 270 gives 3, and 360 wraps to 0. */
    if (disable)
        kde_output_configuration_v2_enable(configuration, target->proxy, 0);
    else if (scale)
        kde_output_configuration_v2_scale(configuration, target->proxy, wl_fixed_from_double(atof(argv[3])));
    else
        /* wl_output's transforms count quarter turns anticlockwise. */
        kde_output_configuration_v2_transform(configuration, target->proxy, (atoi(argv[3]) / 90) % 4);
    kde_output_configuration_v2_apply(configuration);
    /* Each dispatch blocks until events come. A lost connection ends the loop with outcome still
       0, which counts as a failure below. */
    while (outcome == 0 && wl_display_dispatch(display) >= 0)
        ;
    wl_display_disconnect(display);
    if (outcome != 1)
        fprintf(stderr, "KWin did not apply the change\n");
    return outcome == 1 ? 0 : 1;
}
