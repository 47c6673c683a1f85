// cairo, opened when a picture is first to be written as SVG or PDF: a run
// that writes PNG, or none, never loads it.
#ifndef GRAPHICS_CAIRO_CALLS_H
#define GRAPHICS_CAIRO_CALLS_H

#include "shared_library.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

// Every cairo function the vector pictures use.
#define GRAPHICS_CAIRO_FUNCTIONS(FUNCTION)                                                                        \
    FUNCTION(cairo_close_path) FUNCTION(cairo_create) FUNCTION(cairo_curve_to) FUNCTION(cairo_destroy)            \
    FUNCTION(cairo_fill) FUNCTION(cairo_image_surface_create) FUNCTION(cairo_image_surface_get_data)              \
    FUNCTION(cairo_image_surface_get_stride) FUNCTION(cairo_line_to) FUNCTION(cairo_move_to)                      \
    FUNCTION(cairo_new_path) FUNCTION(cairo_pattern_create_for_surface) FUNCTION(cairo_pattern_destroy)           \
    FUNCTION(cairo_pattern_set_extend) FUNCTION(cairo_pattern_set_filter)                                         \
    FUNCTION(cairo_pdf_surface_create_for_stream) FUNCTION(cairo_rectangle) FUNCTION(cairo_set_dash)              \
    FUNCTION(cairo_set_line_cap) FUNCTION(cairo_set_line_width) FUNCTION(cairo_set_source)                        \
    FUNCTION(cairo_set_source_rgb) FUNCTION(cairo_status) FUNCTION(cairo_stroke)                                  \
    FUNCTION(cairo_surface_destroy) FUNCTION(cairo_surface_finish) FUNCTION(cairo_surface_flush)                  \
    FUNCTION(cairo_surface_mark_dirty) FUNCTION(cairo_surface_status)                                             \
    FUNCTION(cairo_svg_surface_create_for_stream) FUNCTION(cairo_svg_surface_set_document_unit)

struct CairoCalls {
    GRAPHICS_CAIRO_FUNCTIONS(RUNTIME_SYMBOL_POINTER)
    bool findAll(SharedLibrary &library) { return true GRAPHICS_CAIRO_FUNCTIONS(RUNTIME_SYMBOL_FOUND); }
};

// Loads cairo, once for the process; null, with the loader's words in
// failure, when it or one of its functions cannot be had.
inline const CairoCalls *loadCairo(std::string &failure)
{
    return loadedOnce<CairoCalls>("libcairo.so.2", failure);
}

#endif
