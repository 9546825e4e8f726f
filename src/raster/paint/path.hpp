#pragma once
// Display-list paths (unit box of an item) as paths in slide pixels.
#include <optional>

#include "raster/cairo_guard.hpp"
#include "render/display_list.hpp"

namespace velmora::raster {

// Each point is narrowed to float and placed at (x + px w, y + py h) in
// float. A move right after a move replaces it; drawing with no open
// sub-path starts at the last move point (or the origin); a repeated close is
// dropped. None when nothing drawable remains or the bounds are not finite.
std::optional<Path> to_pixel_path(const render::DisplayPath& commands, float x, float y, float w, float h);

// The closed rectangle (left, top) (right, top) (right, bottom) (left, bottom).
Path rect_path(double left, double top, double right, double bottom);

}  // namespace velmora::raster
