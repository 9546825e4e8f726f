#pragma once
// One render: the canvas filled by the background mode, the slide background,
// every item in order, and the PNG bytes.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "raster/context.hpp"
#include "raster/error.hpp"
#include "render/display_list.hpp"

namespace velmora::raster {

struct BackgroundMode {
  enum class Kind : std::uint8_t { slide, transparent, color };
  Kind kind = Kind::slide;
  std::string color;  // for Kind::color
};

struct RenderedPng {
  std::vector<std::uint8_t> bytes;
  std::uint32_t width = 0, height = 0;
  std::uint64_t skipped_images = 0;
};

struct CanvasSize {
  int width = 0, height = 0;
};

// ceil(width x scale) by ceil(height x scale), each at least 1, within 16,384
// a side and 16,777,216 pixels; else "invalid pixmap size".
std::expected<CanvasSize, RasterError> canvas_size(float width, float height, float scale);

// Fills an ARGB32 canvas by the background mode and paints the list over it;
// returns the count of pictures not drawn.
std::expected<std::uint64_t, RasterError> paint_display_list(
    const render::DisplayList& list, float scale, cairo_surface_t* canvas, const BackgroundMode& background,
    const RenderInputs& inputs, GlyphOutlineCache& glyphs, PictureCache& pictures,
    std::uint64_t shadow_area_limit = default_shadow_area_limit);

// Paints the list onto a new canvas of the given size (see canvas_size) and
// encodes it.
std::expected<RenderedPng, RasterError> render_display_list(
    const render::DisplayList& list, float scale, CanvasSize size, const BackgroundMode& background,
    const RenderInputs& inputs, GlyphOutlineCache& glyphs, PictureCache& pictures,
    std::uint64_t shadow_area_limit = default_shadow_area_limit);

}  // namespace velmora::raster
