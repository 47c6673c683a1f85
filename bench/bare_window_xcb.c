/* The floor on a display through libxcb alone, as the program speaks to its
   display: connects, makes a 640x480 window, maps it, waits for its
   exposure, fills it and waits, one round trip, until the server has. */
#include <stdio.h>
#include <stdlib.h>
#include <xcb/xcb.h>

int main(void)
{
    xcb_connection_t *connection = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(connection))
        return 1;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_window_t window = xcb_generate_id(connection);
    const uint32_t values[] = {screen->black_pixel, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 50, 50, 640, 480, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      values);
    xcb_map_window(connection, window);
    xcb_flush(connection);
    for (xcb_generic_event_t *event; (event = xcb_wait_for_event(connection));) {
        int exposed = (event->response_type & 0x7f) == XCB_EXPOSE;
        free(event);
        if (exposed)
            break;
    }
    xcb_gcontext_t gc = xcb_generate_id(connection);
    const uint32_t white[] = {screen->white_pixel};
    xcb_create_gc(connection, gc, window, XCB_GC_FOREGROUND, white);
    const xcb_rectangle_t all = {0, 0, 640, 480};
    xcb_poly_fill_rectangle(connection, window, gc, 1, &all);
    xcb_flush(connection);
    puts("filled");
    fflush(stdout);
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), NULL));
    xcb_disconnect(connection);
    return 0;
}
