/* The least a 30 Hz pointer poll can cost: sleep to the next 1/30 s tick on
 * an absolute clock, ask the X server for the pointer once, compare with the
 * last sample. Nothing is drawn. The yardstick the program's own pointer
 * sampling is measured against.
 *
 *   vantora_reference_poll            until SIGTERM or SIGINT
 *
 * Prints the ticks and the changed samples it saw when it ends. */

#include <xcb/xcb.h>

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static volatile sig_atomic_t stopping = 0;

static void stop(int signal)
{
    (void)signal;
    stopping = 1;
}

int main(void)
{
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(NULL, &screenNumber);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "reference_poll: cannot connect to the X server\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;

    /* No SA_RESTART: a signal must cut the sleep short. */
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = stop;
    sigaction(SIGTERM, &action, NULL);
    sigaction(SIGINT, &action, NULL);

    const long period = 1000000000L / 30;
    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    long ticks = 0, changes = 0;
    int haveLast = 0;
    int16_t lastX = 0, lastY = 0;
    uint16_t lastMask = 0;
    while (!stopping) {
        next.tv_nsec += period;
        if (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        if (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL) == EINTR)
            continue;

        xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), NULL);
        if (!reply) {
            if (xcb_connection_has_error(c))
                break;
            continue;
        }
        ++ticks;
        if (!haveLast || reply->root_x != lastX || reply->root_y != lastY || reply->mask != lastMask) {
            changes += haveLast;
            haveLast = 1;
            lastX = reply->root_x;
            lastY = reply->root_y;
            lastMask = reply->mask;
        }
        free(reply);
    }
    printf("ticks %ld changes %ld\n", ticks, changes);
    xcb_disconnect(c);
    return 0;
}
