#include "raster/paint/shape.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "json/try.hpp"
#include "raster/blur/box_blur.hpp"
#include "raster/paint/gradient.hpp"
#include "raster/paint/path.hpp"

namespace velmora::raster {
namespace {

std::int32_t saturate_i32(double v) {
  if (!(v > std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (!(v < std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

}  // namespace

std::expected<std::optional<BuiltStroke>, RasterError> build_stroke(const render::StrokeStyle& style, float x, float y,
                                                                    float w, float h) {
  if (!std::isfinite(style.width) || !(style.width > 0)) return std::nullopt;
  BuiltStroke stroke;
  if (style.paint) {
    stroke.paint = VELMORA_TRY(make_gradient_shader(*style.paint, x, y, w, h));
  } else {
    stroke.paint = solid_pattern(VELMORA_TRY(parse_css_color(style.color)));
  }
  stroke.settings.width = style.width;
  stroke.settings.join = style.join == "round"   ? CAIRO_LINE_JOIN_ROUND
                         : style.join == "bevel" ? CAIRO_LINE_JOIN_BEVEL
                                                 : CAIRO_LINE_JOIN_MITER;
  if (style.dashed) {
    stroke.settings.dash_on = std::max(2.0f * style.width, 3.0f);
    stroke.settings.dash_off = std::max(style.width, 2.0f);
  }
  return stroke;
}

std::expected<void, RasterError> stroke_item(const Target& target, const Path& path, const render::StrokeStyle& style,
                                             float x, float y, float w, float h, const Affine& transform,
                                             const ClipMask* clip) {
  const auto stroke = VELMORA_TRY(build_stroke(style, x, y, w, h));
  if (stroke) stroke_path(target, path, transform, stroke->paint.get(), stroke->settings, clip);
  return {};
}

std::vector<ShadowShape> build_shadow_paths(const std::vector<render::ShadowPath>& paths, const Path& item_path,
                                            const std::optional<render::StrokeStyle>& item_stroke, float x, float y,
                                            float w, float h) {
  std::vector<ShadowShape> shapes;
  if (paths.empty()) {
    shapes.push_back({item_path, true, item_stroke});
    return shapes;
  }
  for (const render::ShadowPath& p : paths) {
    if (auto path = to_pixel_path(p.path, x, y, w, h)) shapes.push_back({std::move(*path), p.fill, p.stroke});
  }
  return shapes;
}

std::expected<void, RasterError> draw_shadow(RasterContext& context, const render::DropShadow& shadow,
                                             const std::vector<ShadowShape>& shapes, const ShadowFiller* filler,
                                             float x, float y, float w, float h, const Affine& transform,
                                             const ClipMask* composite_clip) {
  const RgbaColor color = VELMORA_TRY(parse_css_color(shadow.color));
  if (color.a == 0) return {};
  const bool drawable = std::any_of(shapes.begin(), shapes.end(), [&](const ShadowShape& shape) {
    return shape.stroke.has_value() || (shape.fill && filler != nullptr);
  });
  if (!drawable) return {};
  const float s = context.scale;
  const Affine placed =
      Affine::translate(shadow.dx * s, shadow.dy * s) * Affine::scale(shadow.scale_x, shadow.scale_y) * transform;
  std::optional<Rect> bounds;
  for (const ShadowShape& shape : shapes) {
    const auto b = shape.path.transformed(placed).bounds();
    if (!b) continue;
    bounds = bounds ? Rect{std::min(bounds->x0, b->x0), std::min(bounds->y0, b->y0), std::max(bounds->x1, b->x1),
                           std::max(bounds->y1, b->y1)}
                    : *b;
  }
  if (!bounds) return {};
  float widest = 0;
  for (const ShadowShape& shape : shapes) {
    if (shape.stroke && !std::isnan(shape.stroke->width)) widest = std::max(widest, shape.stroke->width);
  }
  const double margin =
      2.0 * std::max(std::abs(shadow.scale_x), std::abs(shadow.scale_y)) * static_cast<double>(widest) * s;
  const std::uint32_t radius = shadow_blur_radius(s, shadow.blur);
  const double v = 3.0 * radius + 1;
  const double ox = std::max(std::floor(bounds->x0 - v - margin), -v);
  const double oy = std::max(std::floor(bounds->y0 - v - margin), -v);
  const double ex = std::min(std::ceil(bounds->x1 + v + margin), context.canvas.area.x1 + v);
  const double ey = std::min(std::ceil(bounds->y1 + v + margin), context.canvas.area.y1 + v);
  if (!(ex > ox) || !(ey > oy)) return {};
  const auto width = static_cast<std::uint64_t>(ex - ox), height = static_cast<std::uint64_t>(ey - oy);
  VELMORA_TRY(charge_shadow_area(context.shadow_area_used, context.shadow_area_limit, width * height));
  Surface surface = make_surface(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
  if (!surface) return {};
  Context cr(cairo_create(surface.get()));
  const Target offscreen{surface.get(), cr.get(), {0, 0, static_cast<double>(width), static_cast<double>(height)}};
  const Affine to_offscreen = Affine::translate(-ox, -oy) * placed;
  for (const ShadowShape& shape : shapes) {
    if (shape.fill && filler != nullptr) VELMORA_TRY((*filler)(offscreen, shape, to_offscreen));
    if (shape.stroke) VELMORA_TRY(stroke_item(offscreen, shape.path, *shape.stroke, x, y, w, h, to_offscreen, nullptr));
  }
  cr.reset();
  cairo_surface_flush(surface.get());
  std::span<std::uint32_t> pixels(argb_row(surface.get(), 0), width * height);
  colorize_shadow(pixels, color);
  box_blur(pixels, width, height, radius);
  cairo_surface_mark_dirty(surface.get());
  const double at_x = saturate_i32(ox), at_y = saturate_i32(oy);
  const Rect reach{at_x, at_y, at_x + static_cast<double>(width), at_y + static_cast<double>(height)};
  const Target& canvas = context.canvas;
  through_mask(canvas, composite_clip, reach, [&] {
    cairo_set_source_surface(canvas.cr, surface.get(), at_x, at_y);
    cairo_pattern_set_filter(cairo_get_source(canvas.cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(canvas.cr, reach.x0, reach.y0, reach.x1 - reach.x0, reach.y1 - reach.y0);
    cairo_fill(canvas.cr);
  });
  return {};
}

std::expected<void, RasterError> paint_shape(RasterContext& context, const render::ShapeItem& item,
                                             const Affine& transform, const ClipMask* clip) {
  const auto path = to_pixel_path(item.path, item.x, item.y, item.w, item.h);
  if (!path) return {};
  ClipRef own_clip;
  if (item.clip) {
    own_clip = shape_clip(context.canvas.surface, context.clip_cache, *item.clip, item.x, item.y, item.w, item.h,
                          transform, clip);
    if (!own_clip) return {};
    clip = own_clip.get();
  }
  if (item.shadow) {
    const auto shapes = build_shadow_paths(item.shadow->paths, *path, item.stroke, item.x, item.y, item.w, item.h);
    ShadowFiller fill_with_item = [&](const Target& target, const ShadowShape& shape,
                                      const Affine& to_target) -> std::expected<void, RasterError> {
      const Pattern paint = VELMORA_TRY(make_gradient_shader(*item.fill, item.x, item.y, item.w, item.h));
      fill_path(target, shape.path, to_target, paint.get(), false, nullptr);
      return {};
    };
    VELMORA_TRY(draw_shadow(context, *item.shadow, shapes, item.fill ? &fill_with_item : nullptr, item.x, item.y,
                            item.w, item.h, transform, clip));
  }
  if (item.fill) {
    const Pattern paint = VELMORA_TRY(make_gradient_shader(*item.fill, item.x, item.y, item.w, item.h));
    fill_path(context.canvas, *path, transform, paint.get(), item.even_odd, clip);
  }
  if (item.stroke) {
    VELMORA_TRY(stroke_item(context.canvas, *path, *item.stroke, item.x, item.y, item.w, item.h, transform, clip));
  }
  return {};
}

}  // namespace velmora::raster
