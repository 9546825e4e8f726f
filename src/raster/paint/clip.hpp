#pragma once
// Clip masks: 8-bit coverage over the canvas, nested by multiplying. A mask
// holds bytes only for the whole pixels its path can cover; every other
// canvas pixel counts as 0.
#include <memory>
#include <optional>

#include "raster/cairo_guard.hpp"
#include "raster/pixels.hpp"
#include "render/display_list.hpp"

namespace velmora::raster {

struct ClipMask {
  Surface coverage;  // A8, its first byte at canvas pixel (x, y)
  int x = 0, y = 0;
  Rect bounds;  // whole pixels outside which the coverage is 0, within the surface
};
using ClipRef = std::shared_ptr<const ClipMask>;

// The one-entry cache of shape clips built without an enclosing clip.
struct ClipMaskCache {
  render::DisplayPath commands;
  float x = 0, y = 0, w = 0, h = 0;
  Affine transform;
  ClipRef mask;
};

// The mask of a slide-pixel path under a transform (non-zero winding),
// multiplied into `enclosing`; null when nothing of the canvas shows.
ClipRef build_clip_mask(cairo_surface_t* canvas, const ClipMask* enclosing, const Path& path, const Affine& transform);

// The item box as a clip; null for a box that is not a valid rectangle or
// shows nothing.
ClipRef clip_to_item_rect(cairo_surface_t* canvas, float x, float y, float w, float h, const Affine& transform,
                          const ClipMask* enclosing);

// A shape's clip path, through the cache when there is no enclosing clip.
ClipRef shape_clip(cairo_surface_t* canvas, ClipMaskCache& cache, const render::DisplayPath& commands, float x, float y,
                   float w, float h, const Affine& transform, const ClipMask* enclosing);

// Per byte e x n / 255, rounded to nearest.
void multiply_coverage(const std::uint8_t* enclosing, const std::uint8_t* mask, std::uint8_t* out, std::size_t n);

}  // namespace velmora::raster
