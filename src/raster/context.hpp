#pragma once
// The state of one render: the canvas, the inputs the caller hands over, the
// presentation's caches for the length of the render, and the counters and
// budgets every painting step shares.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "raster/font/glyph_outline.hpp"
#include "raster/paint/clip.hpp"
#include "raster/paint/draw.hpp"
#include "raster/paint/shadow_pixels.hpp"
#include "raster/picture/cache.hpp"
#include "text/font_store.hpp"

namespace velmora::raster {

// Asset id to media bytes; the bytes belong to the caller.
using MediaTable = std::unordered_map<std::string, std::span<const std::uint8_t>>;

struct RenderInputs {
  std::optional<text::FontId> label_face;
  const text::FontStore* fonts = nullptr;
  const MediaTable* media = nullptr;
};

struct RasterContext {
  RasterContext(cairo_surface_t* surface, float render_scale, RenderInputs render_inputs,
                GlyphOutlineCache& glyph_cache, PictureCache& picture_cache)
      : scale(render_scale), inputs(render_inputs), glyphs(&glyph_cache), pictures(&picture_cache) {
    canvas.surface = surface;
    canvas.area = {0, 0, static_cast<double>(cairo_image_surface_get_width(surface)),
                   static_cast<double>(cairo_image_surface_get_height(surface))};
    renew_canvas_context();
  }
  // A fresh cairo context over the canvas, replacing one in an error state.
  void renew_canvas_context() {
    canvas_context.reset(cairo_create(canvas.surface));
    canvas.cr = canvas_context.get();
  }

  Context canvas_context;
  Target canvas;
  float scale = 1;
  RenderInputs inputs;
  GlyphOutlineCache* glyphs = nullptr;
  PictureCache* pictures = nullptr;
  std::unordered_map<std::string, std::uint64_t> content_hashes;
  ClipMaskCache clip_cache;
  std::uint64_t shadow_area_used = 0;
  std::uint64_t shadow_area_limit = default_shadow_area_limit;
  std::uint64_t picture_pixels_used = 0;
  std::uint64_t picture_bytes_used = 0;
  std::uint64_t skipped_images = 0;
};

}  // namespace velmora::raster
