// libxcb, opened when a window is first to be shown on a display: a run
// without one never loads it, nor the libraries it needs.
#ifndef GRAPHICS_XCB_CALLS_H
#define GRAPHICS_XCB_CALLS_H

#include "escape.h"
#include "shared_library.h"

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <string>

// Every libxcb function the window backend calls.
#define GRAPHICS_XCB_FUNCTIONS(FUNCTION)                                                                          \
    FUNCTION(xcb_alloc_color) FUNCTION(xcb_alloc_color_reply) FUNCTION(xcb_change_gc)                             \
    FUNCTION(xcb_change_property) FUNCTION(xcb_connect) FUNCTION(xcb_connection_has_error)                        \
    FUNCTION(xcb_create_gc) FUNCTION(xcb_create_window) FUNCTION(xcb_depth_next)                                  \
    FUNCTION(xcb_depth_visuals_iterator) FUNCTION(xcb_destroy_window) FUNCTION(xcb_disconnect)                    \
    FUNCTION(xcb_flush) FUNCTION(xcb_generate_id) FUNCTION(xcb_get_file_descriptor)                               \
    FUNCTION(xcb_get_input_focus) FUNCTION(xcb_get_input_focus_reply) FUNCTION(xcb_get_keyboard_mapping)          \
    FUNCTION(xcb_get_keyboard_mapping_keysyms) FUNCTION(xcb_get_keyboard_mapping_reply) FUNCTION(xcb_get_setup)   \
    FUNCTION(xcb_intern_atom) FUNCTION(xcb_intern_atom_reply) FUNCTION(xcb_map_window)                            \
    FUNCTION(xcb_poll_for_event) FUNCTION(xcb_poll_for_queued_event) FUNCTION(xcb_poly_fill_rectangle)            \
    FUNCTION(xcb_put_image) FUNCTION(xcb_screen_allowed_depths_iterator) FUNCTION(xcb_screen_next)              \
    FUNCTION(xcb_setup_roots_iterator)                                                                            \
    FUNCTION(xcb_visualtype_next)

struct XcbCalls {
    GRAPHICS_XCB_FUNCTIONS(RUNTIME_SYMBOL_POINTER)
    bool findAll(SharedLibrary &library) { return true GRAPHICS_XCB_FUNCTIONS(RUNTIME_SYMBOL_FOUND); }
};

// Loads libxcb, once for the process; null, with why in whyNot, when it or
// one of its functions cannot be had.
inline const XcbCalls *loadXcb(std::string &whyNot)
{
    std::string failure;
    const XcbCalls *calls = loadedOnce<XcbCalls>("libxcb.so.1", failure);
    if (!calls)
        whyNot = "the X library cannot be loaded (" + escaped(failure.c_str()) + ")";
    return calls;
}

#endif
