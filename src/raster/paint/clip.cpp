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

// Multiplies the coverage (its first byte at canvas pixel (x, y)) by the
// enclosing mask within `both`, the whole pixels where both can be above 0,
// and clears it elsewhere.
void multiply_into(cairo_surface_t* coverage, int x, int y, const ClipMask& enclosing, const Rect& both) {
  const int width = cairo_image_surface_get_width(coverage), height = cairo_image_surface_get_height(coverage);
  const int left = std::clamp(static_cast<int>(both.x0) - x, 0, width);
  const int right = std::clamp(static_cast<int>(both.x1) - x, left, width);
  for (int row = 0; row < height; ++row) {
    std::uint8_t* bytes = a8_row(coverage, row);
    const int canvas_y = y + row;
    if (canvas_y < both.y0 || canvas_y >= both.y1 || left == right) {
      std::fill_n(bytes, width, std::uint8_t{0});
      continue;
    }
    std::fill_n(bytes, left, std::uint8_t{0});
    const std::uint8_t* outer = a8_row(enclosing.coverage.get(), canvas_y - enclosing.y) + (x + left - enclosing.x);
    multiply_coverage(outer, bytes + left, bytes + left, static_cast<std::size_t>(right - left));
    std::fill_n(bytes + right, width - right, std::uint8_t{0});
  }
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
  // The fill stays within the hull of the path's points, so its coverage is
  // 0 outside these whole pixels, and so is any product with it. The
  // surface holds just them (one pixel at least): cairo draws canvas
  // coordinates into it through a device offset of whole pixels.
  const Rect drawn = whole_pixels(*bounds, area);
  const int x0 = static_cast<int>(drawn.x0), y0 = static_cast<int>(drawn.y0);
  const int width = std::max(1, static_cast<int>(drawn.x1) - x0), height = std::max(1, static_cast<int>(drawn.y1) - y0);
  Surface coverage = make_surface(CAIRO_FORMAT_A8, width, height);
  if (!coverage) return nullptr;
  cairo_surface_set_device_offset(coverage.get(), -x0, -y0);
  {
    Context cr(cairo_create(coverage.get()));
    append_fill_path(cr.get(), device, area);
    cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr.get());
  }
  cairo_surface_flush(coverage.get());
  cairo_surface_set_device_offset(coverage.get(), 0, 0);
  auto mask = std::make_shared<ClipMask>();
  mask->x = x0;
  mask->y = y0;
  mask->bounds = drawn;
  if (enclosing != nullptr) {
    mask->bounds = whole_pixels({std::max(drawn.x0, enclosing->bounds.x0), std::max(drawn.y0, enclosing->bounds.y0),
                                 std::min(drawn.x1, enclosing->bounds.x1), std::min(drawn.y1, enclosing->bounds.y1)},
                                area);
    multiply_into(coverage.get(), x0, y0, *enclosing, mask->bounds);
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
