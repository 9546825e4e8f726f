#include "raster/paint/clip.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "raster/paint/path.hpp"

namespace velmora::raster {
namespace {

Rect canvas_rect(cairo_surface_t* canvas) {
  return {0, 0, static_cast<double>(cairo_image_surface_get_width(canvas)),
          static_cast<double>(cairo_image_surface_get_height(canvas))};
}

Rect whole_pixels(const Rect& r, const Rect& within) {
  return {std::max(within.x0, std::floor(r.x0)), std::max(within.y0, std::floor(r.y0)),
          std::min(within.x1, std::ceil(r.x1)), std::min(within.y1, std::ceil(r.y1))};
}

bool same_commands(const render::DisplayPath& a, const render::DisplayPath& b) {
  // Numeric equality, so 0 and -0 match and NaN matches nothing.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].index() != b[i].index()) return false;
    const bool same = std::visit(
        [&](const auto& c) {
          using C = std::remove_cvref_t<decltype(c)>;
          const C& d = std::get<C>(b[i]);
          if constexpr (std::is_same_v<C, pptx::model::PathClose>) {
            return true;
          } else if constexpr (std::is_same_v<C, pptx::model::PathQuad>) {
            return c.cpx == d.cpx && c.cpy == d.cpy && c.x == d.x && c.y == d.y;
          } else if constexpr (std::is_same_v<C, pptx::model::PathCubic>) {
            return c.cp1x == d.cp1x && c.cp1y == d.cp1y && c.cp2x == d.cp2x && c.cp2y == d.cp2y && c.x == d.x &&
                   c.y == d.y;
          } else {
            return c.x == d.x && c.y == d.y;
          }
        },
        a[i]);
    if (!same) return false;
  }
  return true;
}

bool same_transform(const Affine& a, const Affine& b) {
  return a.xx == b.xx && a.yx == b.yx && a.xy == b.xy && a.yy == b.yy && a.x0 == b.x0 && a.y0 == b.y0;
}

}  // namespace

void multiply_coverage(const std::uint8_t* enclosing, const std::uint8_t* mask, std::uint8_t* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i] = mul_div255(enclosing[i], mask[i]);
}

ClipRef build_clip_mask(cairo_surface_t* canvas, const ClipMask* enclosing, const Path& path, const Affine& transform) {
  const Rect area = canvas_rect(canvas);
  const Path device = path.transformed(transform);
  const auto bounds = device.bounds();
  if (!bounds || bounds->x0 >= area.x1 || bounds->y0 >= area.y1 || bounds->x1 <= 0 || bounds->y1 <= 0) {
    return nullptr;
  }
  Surface coverage = make_surface(CAIRO_FORMAT_A8, static_cast<int>(area.x1), static_cast<int>(area.y1));
  if (!coverage) return nullptr;
  {
    Context cr(cairo_create(coverage.get()));
    append_fill_path(cr.get(), device, area);
    cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr.get());
  }
  cairo_surface_flush(coverage.get());
  auto mask = std::make_shared<ClipMask>();
  // The fill stays within the hull of the path's points, so its coverage is
  // 0 outside these whole pixels, and so is the product there.
  const Rect drawn = whole_pixels(*bounds, area);
  mask->bounds = drawn;
  if (enclosing != nullptr) {
    mask->bounds = whole_pixels({std::max(drawn.x0, enclosing->bounds.x0), std::max(drawn.y0, enclosing->bounds.y0),
                                 std::min(drawn.x1, enclosing->bounds.x1), std::min(drawn.y1, enclosing->bounds.y1)},
                                area);
    const auto x0 = static_cast<std::size_t>(drawn.x0), x1 = static_cast<std::size_t>(drawn.x1);
    for (int y = static_cast<int>(drawn.y0); y < static_cast<int>(drawn.y1); ++y) {
      std::uint8_t* row = a8_row(coverage.get(), y) + x0;
      multiply_coverage(a8_row(enclosing->coverage.get(), y) + x0, row, row, x1 - x0);
    }
    cairo_surface_mark_dirty(coverage.get());
  }
  mask->coverage = std::move(coverage);
  return mask;
}

ClipRef clip_to_item_rect(cairo_surface_t* canvas, float x, float y, float w, float h, const Affine& transform,
                          const ClipMask* enclosing) {
  const float left = x, top = y, right = x + w, bottom = y + h;
  constexpr double largest = std::numeric_limits<float>::max();
  if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom) || right < left ||
      bottom < top || !(static_cast<double>(right) - left < largest) ||
      !(static_cast<double>(bottom) - top < largest)) {
    return nullptr;
  }
  return build_clip_mask(canvas, enclosing, rect_path(left, top, right, bottom), transform);
}

ClipRef shape_clip(cairo_surface_t* canvas, ClipMaskCache& cache, const render::DisplayPath& commands, float x, float y,
                   float w, float h, const Affine& transform, const ClipMask* enclosing) {
  if (enclosing == nullptr && cache.mask && same_commands(cache.commands, commands) && cache.x == x && cache.y == y &&
      cache.w == w && cache.h == h && same_transform(cache.transform, transform)) {
    return cache.mask;
  }
  const auto path = to_pixel_path(commands, x, y, w, h);
  if (!path) return nullptr;
  ClipRef mask = build_clip_mask(canvas, enclosing, *path, transform);
  if (mask && enclosing == nullptr) cache = {commands, x, y, w, h, transform, mask};
  return mask;
}

}  // namespace velmora::raster
