/* For the tests' small Wayland tools: connects to the session's compositor
   and hears its globals once, or ends the tool with a line and the given
   status when there is none. */
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <wayland-client.h>

static inline struct wl_display *connect_and_list_globals(const struct wl_registry_listener *listener, void *data,
                                                          int failure)
{
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "no Wayland display\n");
        exit(failure);
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, listener, data);
    wl_display_roundtrip(display);
    return display;
}
