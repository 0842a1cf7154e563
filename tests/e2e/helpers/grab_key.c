/* Holds Ctrl+Alt+Super+<key> on the root window, the way another desktop
 * program would, so the program under test finds the combination taken.
 *
 *   vantora_e2e_grabkey [key]     key: a lower-case letter or digit, "q" if none
 *
 * Grabs the combination with the Lock and NumLock variants, prints "grabbed"
 * once it holds all of them and then one "pressed" per press it receives,
 * until it is killed. Exits with 2 when the server refuses a grab (the
 * combination is already taken), 1 on any other failure. */

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum {
    keysymNumLock = 0xff7f,
    keysymAltL = 0xffe9,
    keysymAltR = 0xffea,
    keysymSuperL = 0xffeb,
    keysymSuperR = 0xffec,
};

/* The modifier bit the key with this keysym sits on; 0 when none. */
static uint16_t maskOf(xcb_connection_t* c, xcb_key_symbols_t* symbols, xcb_keysym_t keysym)
{
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    if (!codes)
        return 0;
    uint16_t mask = 0;
    xcb_get_modifier_mapping_reply_t* map = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), NULL);
    if (map) {
        const xcb_keycode_t* modmap = xcb_get_modifier_mapping_keycodes(map);
        const int perModifier = map->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8 && !mask; ++modifier) {
            for (int k = 0; k < perModifier && !mask; ++k) {
                const xcb_keycode_t code = modmap[modifier * perModifier + k];
                for (const xcb_keycode_t* w = codes; code && *w != XCB_NO_SYMBOL; ++w) {
                    if (*w == code)
                        mask = (uint16_t)(1u << modifier);
                }
            }
        }
        free(map);
    }
    free(codes);
    return mask;
}

int main(int argc, char** argv)
{
    const char* key = argc > 1 ? argv[1] : "q";
    if (strlen(key) != 1 || !((key[0] >= 'a' && key[0] <= 'z') || (key[0] >= '0' && key[0] <= '9'))) {
        fprintf(stderr, "grabkey: the key must be one lower-case letter or digit\n");
        return 1;
    }

    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(NULL, &screenNumber);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "grabkey: cannot connect to the X server\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;

    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    uint16_t alt = maskOf(c, symbols, keysymAltL) | maskOf(c, symbols, keysymAltR);
    uint16_t super = maskOf(c, symbols, keysymSuperL) | maskOf(c, symbols, keysymSuperR);
    const uint16_t numLock = maskOf(c, symbols, keysymNumLock);
    if (!alt)
        alt = XCB_MOD_MASK_1;
    if (!super)
        super = XCB_MOD_MASK_4;
    const uint16_t modifiers = XCB_MOD_MASK_CONTROL | alt | super;
    const uint16_t variants[] = {0, XCB_MOD_MASK_LOCK, numLock, (uint16_t)(XCB_MOD_MASK_LOCK | numLock)};
    const int variantCount = numLock ? 4 : 2;

    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, (xcb_keysym_t)key[0]);
    if (!codes || codes[0] == XCB_NO_SYMBOL) {
        fprintf(stderr, "grabkey: no key code for '%s'\n", key);
        return 1;
    }
    int refused = 0;
    for (const xcb_keycode_t* code = codes; *code != XCB_NO_SYMBOL; ++code) {
        for (int v = 0; v < variantCount; ++v) {
            xcb_void_cookie_t cookie = xcb_grab_key_checked(c, 1, root, modifiers | variants[v], *code,
                                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            xcb_generic_error_t* error = xcb_request_check(c, cookie);
            if (error) {
                fprintf(stderr, "grabkey: key code %u with state 0x%x refused, X error %u\n", *code,
                        modifiers | variants[v], error->error_code);
                refused = 1;
                free(error);
            }
        }
    }
    free(codes);
    if (refused)
        return 2;

    printf("grabbed\n");
    fflush(stdout);

    xcb_generic_event_t* event;
    while ((event = xcb_wait_for_event(c))) {
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            printf("pressed\n");
            fflush(stdout);
        }
        free(event);
    }
    xcb_key_symbols_free(symbols);
    xcb_disconnect(c);
    return 1;
}
