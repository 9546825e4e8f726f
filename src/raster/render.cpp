#include "raster/render.hpp"

#include <cmath>

#include "json/try.hpp"
#include "raster/paint/gradient.hpp"
#include "raster/paint/item.hpp"
#include "raster/paint/path.hpp"
#include "raster/png/encode.hpp"

namespace velmora::raster {
namespace {

constexpr double max_side = 16'384, max_pixels = 16'777'216;

std::expected<void, RasterError> fill_canvas(cairo_surface_t* canvas, const BackgroundMode& mode) {
  std::uint32_t word = 0;
  switch (mode.kind) {
    case BackgroundMode::Kind::slide:
      word = 0xFFFFFFFFu;
      break;
    case BackgroundMode::Kind::transparent:
      break;
    case BackgroundMode::Kind::color: {
      const RgbaColor c = VELMORA_TRY(parse_css_color(mode.color));
      const std::uint8_t a = unit_to_byte(c.a);
      word = pack_argb(premultiply_channel(unit_to_byte(c.r), a), premultiply_channel(unit_to_byte(c.g), a),
                       premultiply_channel(unit_to_byte(c.b), a), a);
      break;
    }
  }
  const int width = cairo_image_surface_get_width(canvas), height = cairo_image_surface_get_height(canvas);
  for (int y = 0; y < height; ++y) std::fill_n(argb_row(canvas, y), width, word);
  cairo_surface_mark_dirty(canvas);
  return {};
}

}  // namespace

std::expected<CanvasSize, RasterError> canvas_size(float width, float height, float scale) {
  const double w = std::max(1.0, std::ceil(static_cast<double>(width * scale)));
  const double h = std::max(1.0, std::ceil(static_cast<double>(height * scale)));
  if (!std::isfinite(width * scale) || !std::isfinite(height * scale) || !(w <= max_side) || !(h <= max_side) ||
      !(w * h <= max_pixels))
    return raster_failure(RasterErrorKind::InvalidSize, "invalid pixmap size");
  return CanvasSize{static_cast<int>(w), static_cast<int>(h)};
}

std::expected<std::uint64_t, RasterError> paint_display_list(const render::DisplayList& list, float scale,
                                                             cairo_surface_t* canvas, const BackgroundMode& background,
                                                             const RenderInputs& inputs, GlyphOutlineCache& glyphs,
                                                             PictureCache& pictures, std::uint64_t shadow_area_limit) {
  VELMORA_TRY(fill_canvas(canvas, background));
  const Affine render_transform = Affine::scale(scale, scale);
  RasterContext context(canvas, scale, inputs, glyphs, pictures);
  context.shadow_area_limit = shadow_area_limit;
  if (list.background) {
    const SlideRect slide = VELMORA_TRY(check_slide_rect(list.width, list.height));
    const Pattern paint = VELMORA_TRY(make_gradient_shader(*list.background, 0, 0, slide.width, slide.height));
    fill_path(context.canvas, rect_path(0, 0, slide.width, slide.height), render_transform, paint.get(), false,
              nullptr);
  }
  for (const render::DisplayItem& item : list.primitives) {
    VELMORA_TRY(paint_item(context, item, render_transform, nullptr));
  }
  context.canvas_context.reset();
  cairo_surface_flush(canvas);
  return context.skipped_images;
}

std::expected<RenderedPng, RasterError> render_display_list(const render::DisplayList& list, float scale,
                                                            CanvasSize size, const BackgroundMode& background,
                                                            const RenderInputs& inputs, GlyphOutlineCache& glyphs,
                                                            PictureCache& pictures, std::uint64_t shadow_area_limit) {
  // Painting starts by filling every pixel with the background.
  Surface canvas = make_unfilled_surface(CAIRO_FORMAT_ARGB32, size.width, size.height);
  if (!canvas) return raster_failure(RasterErrorKind::InvalidSize, "invalid pixmap size");
  RenderedPng result;
  result.skipped_images = VELMORA_TRY(
      paint_display_list(list, scale, canvas.get(), background, inputs, glyphs, pictures, shadow_area_limit));
  result.bytes = VELMORA_TRY(encode_png(canvas.get()));
  result.width = static_cast<std::uint32_t>(size.width);
  result.height = static_cast<std::uint32_t>(size.height);
  return result;
}

}  // namespace velmora::raster
