/*
 * Gives each Cairo object type a unique_ptr alias. The shared deleter picks the matching destroy
 * function by overload on the pointer type, so each handle releases its object when it leaves
 * scope.
 */
#pragma once
// Owning handles for the Cairo objects the rasteriser makes.

#include <cairo.h>

#include <memory>

namespace folianth {

struct TCairoDeleter {
    void operator()(cairo_t* p) const { cairo_destroy(p); }
    void operator()(cairo_surface_t* p) const { cairo_surface_destroy(p); }
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
    void operator()(cairo_path_t* p) const { cairo_path_destroy(p); }
};

using TCairo = std::unique_ptr<cairo_t, TCairoDeleter>;
using TCairoSurface = std::unique_ptr<cairo_surface_t, TCairoDeleter>;
using TCairoPattern = std::unique_ptr<cairo_pattern_t, TCairoDeleter>;
using TCairoPath = std::unique_ptr<cairo_path_t, TCairoDeleter>;

} // namespace folianth
