/* Pointer and keyboard input for a KWin session, through its fake-input
 * protocol, for the Wayland end-to-end tests:
 *   vantora-kwin-fake-input move X Y    (logical coordinates of the layout)
 *   vantora-kwin-fake-input click       (left button)
 *   vantora-kwin-fake-input keys CODE...  (evdev codes: all pressed in order,
 *                                          then released in reverse)
 *   vantora-kwin-fake-input wait MS      (between other commands)
 * Several commands may follow each other: move 10 10 move 20 20 click.
 * Exits 0 once KWin has processed every request, 1 on bad arguments, 2 where
 * the session offers no fake input. */
#include "fake-input-client-protocol.h"
#include "wl_connect.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

enum { BTN_LEFT = 0x110, RELEASED = 0, PRESSED = 1 };

static struct org_kde_kwin_fake_input* fake;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

static int number(const char* text, long* value)
{
    char* end = NULL;
    *value = strtol(text, &end, 10);
    return end != text && *end == '\0';
}

static int run(int argc, char** argv, struct wl_display* display)
{
    for (int i = 1; i < argc;) {
        long x, y, code;
        if (strcmp(argv[i], "move") == 0 && i + 2 < argc && number(argv[i + 1], &x) && number(argv[i + 2], &y)) {
            org_kde_kwin_fake_input_pointer_motion_absolute(fake, wl_fixed_from_int((int)x), wl_fixed_from_int((int)y));
            i += 3;
        } else if (strcmp(argv[i], "click") == 0) {
            org_kde_kwin_fake_input_button(fake, BTN_LEFT, PRESSED);
            org_kde_kwin_fake_input_button(fake, BTN_LEFT, RELEASED);
            i += 1;
        } else if (strcmp(argv[i], "press") == 0 || strcmp(argv[i], "release") == 0) {
            org_kde_kwin_fake_input_button(fake, BTN_LEFT, strcmp(argv[i], "press") == 0 ? PRESSED : RELEASED);
            i += 1;
        } else if (strcmp(argv[i], "keys") == 0) {
            int first = ++i;
            while (i < argc && number(argv[i], &code))
                org_kde_kwin_fake_input_keyboard_key(fake, (uint32_t)code, PRESSED), ++i;
            if (i == first)
                return 1;
            for (int k = i - 1; k >= first; --k)
                org_kde_kwin_fake_input_keyboard_key(fake, (uint32_t)strtol(argv[k], NULL, 10), RELEASED);
        } else if (strcmp(argv[i], "wait") == 0 && i + 1 < argc && number(argv[i + 1], &x) && x >= 0) {
            struct timespec pause = {x / 1000, (x % 1000) * 1000000L};
            nanosleep(&pause, NULL);
            i += 2;
            continue;
        } else {
            return 1;
        }
        /* One round trip per command, so a pause between commands reaches KWin. */
        wl_display_roundtrip(display);
    }
    return 0;
}

int main(int argc, char** argv)
{
    struct wl_display* display = connect_and_list_globals(&registry_listener, NULL, 2);
    if (!fake) {
        fprintf(stderr, "the compositor offers no fake input\n");
        wl_display_disconnect(display);
        return 2;
    }
    org_kde_kwin_fake_input_authenticate(fake, "vantora tests", "drives the pointer and keys in tests");
    const int status = run(argc, argv, display);
    if (status == 1)
        fprintf(stderr, "usage: %s move X Y | click | press | release | keys CODE... | wait MS [...]\n", argv[0]);
    org_kde_kwin_fake_input_destroy(fake);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return status;
}
