/* vantora-wl-panel EDGE THICKNESS [OUTPUT]: a panel as waybar is one, a
   layer surface along one edge of an output (top, bottom, left or right; the
   output by its index, 0 by default) that keeps its thickness for itself as
   an exclusive zone. Painted in one colour (#2040a0); it stays until it is
   ended, and says "panel WxH" once it is drawn. */
#define _GNU_SOURCE
/* Renames the header's parameter called namespace, a reserved word in C++, just while that header
   is read. */
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
#include "wl_connect.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#define MAX_OUTPUTS 16

/* The globals main needs before it can build the panel; those not offered stay null. The surface
   is shared as well, because configure attaches the buffer to it. */
static struct wl_compositor *compositor;
static struct wl_shm *shm;
static struct zwlr_layer_shell_v1 *layer_shell;
static struct wl_output *outputs[MAX_OUTPUTS];
static int output_count;
static struct wl_surface *surface;

/* Outputs are stored in the order they are announced, and the OUTPUT argument counts in that
   order. */
static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    (void)data;
    if (strcmp(interface, wl_compositor_interface.name) == 0)
        compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
    else if (strcmp(interface, wl_shm_interface.name) == 0)
        shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    else if (strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
        layer_shell = wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, version < 3 ? version : 3);
    else if (strcmp(interface, wl_output_interface.name) == 0 && output_count < MAX_OUTPUTS)
        outputs[output_count++] = wl_registry_bind(registry, name, &wl_output_interface, 1);
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

/* Draws the panel at the size the compositor decided on, so nothing is painted before the first
   configure. The acknowledgement must come before the commit that answers it. At four bytes a
   pixel, 1920x30 gives a stride of 7680 and 230400 bytes. */
static void configure(void *data, struct zwlr_layer_surface_v1 *layer, uint32_t serial, uint32_t width,
                      uint32_t height)
{
    (void)data;
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    const int stride = (int)width * 4;
    const int bytes = stride * (int)height;
    /* The pixels are shared with the compositor through a descriptor, so they need memory backed
       by a file; memfd_create gives one without a path. */
    const int fd = memfd_create("vantora-panel", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, bytes) != 0) {
        fprintf(stderr, "no memory for the panel\n");
        exit(1);
    }
    uint32_t *pixels = mmap(NULL, (size_t)bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    /* The top byte is alpha, so 0xff makes the colour opaque. */
    for (uint32_t i = 0; i < width * height; ++i)
        pixels[i] = 0xff2040a0;
    struct wl_shm_pool *pool = wl_shm_create_pool(shm, fd, bytes);
    struct wl_buffer *buffer = wl_shm_pool_create_buffer(pool, 0, (int)width, (int)height, stride, WL_SHM_FORMAT_ARGB8888);
    /* The buffer keeps the pool's memory alive, and libwayland duplicated the descriptor when it
       queued the request, so neither is needed here any longer. */
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_damage(surface, 0, 0, (int)width, (int)height);
    wl_surface_commit(surface);
    printf("panel %ux%u\n", width, height);
    /* Output to a pipe is buffered in blocks; without the flush, a program waiting for this line
       would not see it while the panel runs. */
    fflush(stdout);
}

/* The compositor has taken the surface away, for example because its output is gone, and that
   counts as a normal end. */
static void closed(void *data, struct zwlr_layer_surface_v1 *layer)
{
    (void)data, (void)layer;
    exit(0);
}

static const struct zwlr_layer_surface_v1_listener layer_listener = {configure, closed};

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s top|bottom|left|right THICKNESS [OUTPUT]\n", argv[0]);
        return 2;
    }
    const char *edge = argv[1];
    const int thickness = atoi(argv[2]);
    const int index = argc > 3 ? atoi(argv[3]) : 0;
    struct wl_display *display = connect_and_list_globals(&registry_listener, NULL, 1);
    /* atoi gives 0 for text, so a thickness that isn't a number is refused here too. */
    if (!compositor || !shm || !layer_shell || index < 0 || index >= output_count || thickness <= 0) {
        fprintf(stderr, "no layer shell, or no output %d\n", index);
        return 1;
    }
    /* The panel is tied to its edge and to both edges next to it, which stretches it along the
       whole side and lets the exclusive zone apply to that edge. */
    uint32_t anchor;
    if (strcmp(edge, "top") == 0)
        anchor = ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
    else if (strcmp(edge, "bottom") == 0)
        anchor = ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
    else if (strcmp(edge, "left") == 0)
        anchor = ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM;
    else
        anchor = ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT | ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM;
    /* Only left and right panels are tied to both top and bottom. */
    const int vertical = (anchor & ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP) && (anchor & ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM);

    surface = wl_compositor_create_surface(compositor);
    struct zwlr_layer_surface_v1 *layer = zwlr_layer_shell_v1_get_layer_surface(
        layer_shell, surface, outputs[index], ZWLR_LAYER_SHELL_V1_LAYER_TOP, "vantora-test-panel");
    zwlr_layer_surface_v1_add_listener(layer, &layer_listener, NULL);
    zwlr_layer_surface_v1_set_anchor(layer, anchor);
    /* A size of 0 leaves that dimension to the compositor, which the protocol allows only between
       two opposite anchors. A left panel of thickness 40 asks for 40x0 and learns its height in
       configure. */
    zwlr_layer_surface_v1_set_size(layer, vertical ? (uint32_t)thickness : 0, vertical ? 0 : (uint32_t)thickness);
    zwlr_layer_surface_v1_set_exclusive_zone(layer, thickness);
    /* The first commit must carry no buffer: it makes the compositor send the configure that
       starts the drawing. */
    wl_surface_commit(surface);
    /* The handlers run from here until the connection fails or one of them exits. */
    while (wl_display_dispatch(display) >= 0)
        ;
    return 0;
}
