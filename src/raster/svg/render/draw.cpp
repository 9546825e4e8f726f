// Drawing of a prepared SVG picture with cairo, through the raster guard:
// paths reach cairo in device space, clipped near the canvas; strokes are
// drawn by cairo's stroker under the path's transform (the cost estimate
// prices them with the engine's outlines, which bound the same work); groups
// that need a layer are drawn into one.
#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "raster/cairo_guard.hpp"
#include "raster/pixels.hpp"
#include "raster/svg/picture.hpp"

namespace velmora::raster::svg {

namespace {

Affine affine_of(const Transform& t) { return {t.sx, t.ky, t.kx, t.sy, t.tx, t.ty}; }

// The path data mapped by `m` into `path`, whose storage is reused.
void device_path(const PathData& data, const Affine& m, Path& path) {
  path.verbs.clear();
  path.points.clear();
  Point current{0, 0};
  for (const auto& s : data.segments) {
    switch (s.kind) {
      case SegmentKind::move:
        current = {s.x[0], s.y[0]};
        path.move_to(m.apply(current));
        break;
      case SegmentKind::line:
        current = {s.x[0], s.y[0]};
        path.line_to(m.apply(current));
        break;
      case SegmentKind::quad: {
        const Point c{s.x[0], s.y[0]}, end{s.x[1], s.y[1]};
        const Point c1{current.x + 2.0 / 3 * (c.x - current.x), current.y + 2.0 / 3 * (c.y - current.y)};
        const Point c2{end.x + 2.0 / 3 * (c.x - end.x), end.y + 2.0 / 3 * (c.y - end.y)};
        path.cubic_to(m.apply(c1), m.apply(c2), m.apply(end));
        current = end;
        break;
      }
      case SegmentKind::cubic:
        path.cubic_to(m.apply({s.x[0], s.y[0]}), m.apply({s.x[1], s.y[1]}), m.apply({s.x[2], s.y[2]}));
        current = {s.x[2], s.y[2]};
        break;
      case SegmentKind::close:
        path.close();
        break;
    }
  }
}

cairo_operator_t blend_operator(BlendMode mode) {
  static constexpr cairo_operator_t kOperators[] = {
      CAIRO_OPERATOR_OVER,          CAIRO_OPERATOR_MULTIPLY,       CAIRO_OPERATOR_SCREEN,
      CAIRO_OPERATOR_OVERLAY,       CAIRO_OPERATOR_DARKEN,         CAIRO_OPERATOR_LIGHTEN,
      CAIRO_OPERATOR_COLOR_DODGE,   CAIRO_OPERATOR_COLOR_BURN,     CAIRO_OPERATOR_HARD_LIGHT,
      CAIRO_OPERATOR_SOFT_LIGHT,    CAIRO_OPERATOR_DIFFERENCE,     CAIRO_OPERATOR_EXCLUSION,
      CAIRO_OPERATOR_HSL_HUE,       CAIRO_OPERATOR_HSL_SATURATION, CAIRO_OPERATOR_HSL_COLOR,
      CAIRO_OPERATOR_HSL_LUMINOSITY};
  return kOperators[static_cast<int>(mode)];
}

class Painter {
 public:
  Painter(cairo_t* cr, const SvgRenderTree& tree, std::uint32_t w, std::uint32_t h)
      : cr_(cr), canvas_{0, 0, static_cast<double>(w), static_cast<double>(h)} {
    t0_ = Affine::scale(static_cast<float>(w) / tree.width, static_cast<float>(h) / tree.height);
  }

  void draw(const RenderGroup& root);

 private:
  // Sets the paint as cairo's source; false when it cannot be used.
  bool set_source(const RenderPaint& paint, const Affine& m);
  void fill(const Path& path, bool even_odd, const RenderPaint& paint, const Affine& m, bool anti_alias);
  void stroke(const RenderStroke& s, const Path& path, const Affine& m, bool anti_alias);
  void draw_path(const RenderPath& p);
  void apply_clip(const RenderClip& clip, const RenderGroup& g);

  cairo_t* cr_;
  Rect canvas_;
  Affine t0_;
  Path path_;  // the path being drawn, its storage kept from one to the next
};

bool Painter::set_source(const RenderPaint& paint, const Affine& m) {
  if (paint.type == PaintType::color) {
    cairo_set_source_rgba(cr_, paint.color.r / 255.0, paint.color.g / 255.0, paint.color.b / 255.0,
                          paint.color.a / 255.0);
    return true;
  }
  const Affine device_from_gradient = m * affine_of(paint.transform);
  if (!usable_pattern_matrix(device_from_gradient)) return false;
  auto inverse = device_from_gradient.inverse();
  if (!inverse) return false;
  Pattern pattern(paint.type == PaintType::linear_gradient
                      ? cairo_pattern_create_linear(paint.x1, paint.y1, paint.x2, paint.y2)
                      : cairo_pattern_create_radial(paint.fx, paint.fy, paint.fr, paint.cx, paint.cy, paint.r));
  for (const auto& stop : paint.stops)
    cairo_pattern_add_color_stop_rgba(pattern.get(), stop.offset, stop.color.r / 255.0, stop.color.g / 255.0,
                                      stop.color.b / 255.0, stop.color.a / 255.0 * paint.opacity);
  cairo_pattern_set_extend(pattern.get(), paint.spread == Spread::reflect  ? CAIRO_EXTEND_REFLECT
                                          : paint.spread == Spread::repeat ? CAIRO_EXTEND_REPEAT
                                                                           : CAIRO_EXTEND_PAD);
  const cairo_matrix_t matrix = inverse->to_cairo();
  cairo_pattern_set_matrix(pattern.get(), &matrix);
  cairo_set_source(cr_, pattern.get());
  return true;
}

void Painter::fill(const Path& path, bool even_odd, const RenderPaint& paint, const Affine& m, bool anti_alias) {
  if (path.empty() || !set_source(paint, m)) return;
  cairo_new_path(cr_);
  append_fill_path(cr_, path, canvas_);
  cairo_set_fill_rule(cr_, even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_set_antialias(cr_, anti_alias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  cairo_fill(cr_);
}

void Painter::stroke(const RenderStroke& s, const Path& path, const Affine& m, bool anti_alias) {
  const double half = s.width * 0.5;
  if (!(half > 0) || !std::isfinite(half)) return;
  // The pen reaches no farther than a miter at the limit (the stroke box's
  // own growth), and a little more for anti-aliasing.
  const bool miter = s.join == LineJoin::miter || s.join == LineJoin::miter_clip;
  const double reach = half * std::max(miter ? static_cast<double>(s.miter_limit) : 0.0, std::sqrt(2.0)) *
                           std::max(m.max_scale(), 1e-9) +
                       2;
  if (!std::isfinite(reach)) return;
  if (path.empty() || !set_source(s.paint, m)) return;
  cairo_new_path(cr_);
  if (append_stroke_path(cr_, path, canvas_, reach, m)) {
    cairo_set_line_width(cr_, s.width);
    // A miter beyond the limit becomes a bevel, for miter-clip too.
    cairo_set_line_join(cr_, s.join == LineJoin::round   ? CAIRO_LINE_JOIN_ROUND
                             : s.join == LineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                         : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr_, s.miter_limit);
    cairo_set_line_cap(cr_, s.cap == LineCap::round    ? CAIRO_LINE_CAP_ROUND
                            : s.cap == LineCap::square ? CAIRO_LINE_CAP_SQUARE
                                                       : CAIRO_LINE_CAP_BUTT);
    // A pattern whose entries add up to nothing strokes solid.
    double total = 0;
    if (s.dashes)
      for (float d : *s.dashes) total += d;
    if (total > 0 && std::isfinite(total)) {
      const std::vector<double> dashes(s.dashes->begin(), s.dashes->end());
      cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()),
                     std::isfinite(s.dash_offset) ? s.dash_offset : 0.0);
    } else {
      cairo_set_dash(cr_, nullptr, 0, 0);
    }
    cairo_set_antialias(cr_, anti_alias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_stroke(cr_);
  }
  cairo_new_path(cr_);
  cairo_identity_matrix(cr_);
}

void Painter::draw_path(const RenderPath& p) {
  if (!p.visible) return;
  const Affine m = t0_ * affine_of(p.transform);
  if (!m.finite()) return;
  if (!p.fill && !p.stroke) return;
  device_path(p.data, m, path_);
  if (p.fill) fill(path_, p.fill->even_odd, p.fill->paint, m, p.anti_alias);
  if (p.stroke) stroke(*p.stroke, path_, m, p.anti_alias);
}

void Painter::apply_clip(const RenderClip& clip, const RenderGroup& g) {
  const Affine mc = t0_ * affine_of(g.transform) * affine_of(clip.transform);
  cairo_new_path(cr_);
  bool even_odd = false;
  std::vector<const RenderGroup*> groups{&clip.content};
  while (!groups.empty()) {
    const RenderGroup* group = groups.back();
    groups.pop_back();
    for (const auto& child : group->children) {
      if (const auto* nested = std::get_if<std::unique_ptr<RenderGroup>>(&child)) {
        groups.push_back(nested->get());
        continue;
      }
      const RenderPath& p = *std::get<std::unique_ptr<RenderPath>>(child);
      const Affine m = mc * affine_of(p.transform);
      if (!m.finite()) continue;
      if (p.fill) even_odd = p.fill->even_odd;
      device_path(p.data, m, path_);
      if (!path_.empty()) append_fill_path(cr_, path_, canvas_);
    }
  }
  cairo_set_fill_rule(cr_, even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr_);
}

void Painter::draw(const RenderGroup& root) {
  struct Frame {
    const RenderGroup* group;
    std::size_t next;
    bool layered;
  };
  std::vector<Frame> stack{{&root, 0, false}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.group->children.size()) {
      const RenderGroup& g = *frame.group;
      if (frame.layered) {
        cairo_pop_group_to_source(cr_);
        cairo_save(cr_);
        if (g.clip) apply_clip(*g.clip, g);
        cairo_set_operator(cr_, blend_operator(g.blend));
        cairo_paint_with_alpha(cr_, g.opacity);
        cairo_restore(cr_);
      }
      stack.pop_back();
      continue;
    }
    const RenderNode& child = frame.group->children[frame.next++];
    if (const auto* p = std::get_if<std::unique_ptr<RenderPath>>(&child)) {
      draw_path(**p);
      continue;
    }
    const RenderGroup& g = *std::get<std::unique_ptr<RenderGroup>>(child);
    const bool layered = g.isolate || g.opacity != 1 || g.clip || g.blend != BlendMode::normal;
    if (layered) cairo_push_group(cr_);
    stack.push_back({&g, 0, layered});
  }
}

// Premultiplied ARGB words turned in place into straight RGBA bytes. Eight
// pixels that are all opaque or all clear only change byte order.
void straighten_in_place(std::uint8_t* bytes, std::size_t pixels) {
  static_assert(std::endian::native == std::endian::little);
  auto swap = [](std::uint32_t p) { return (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16); };
  std::size_t i = 0;
  for (; i + 8 <= pixels; i += 8) {
    std::uint32_t words[8], all = 0xffffffffu, any = 0;
    std::memcpy(words, bytes + 4 * i, sizeof words);
    for (std::uint32_t& word : words) {
      all &= word, any |= word;
      word = swap(word);
    }
    std::memcpy(bytes + 4 * i, words, sizeof words);
    if ((all >> 24) != 255 && (any >> 24) != 0)
      for (std::size_t k = i; k < i + 8; ++k) unpremultiply_svg_pixel(bytes + 4 * k);
  }
  for (; i < pixels; ++i) {
    std::uint32_t word;
    std::memcpy(&word, bytes + 4 * i, 4);
    word = swap(word);
    std::memcpy(bytes + 4 * i, &word, 4);
    unpremultiply_svg_pixel(bytes + 4 * i);
  }
}

}  // namespace

std::expected<SvgPixels, SvgReason> rasterize_svg_tree(const PreparedSvg& prepared) {
  const std::uint32_t w = prepared.size.width, h = prepared.size.height;
  if (w == 0 || h == 0 || w > kSvgMaxRenderSide || h > kSvgMaxRenderSide) return std::unexpected(SvgReason::bad_size);
  // cairo draws straight into the pixels handed back, cleared by their
  // allocation, and they are turned into RGBA where they lie. Pixels that
  // cannot be had refuse the size, as a side too long does.
  SvgPixels out;
  out.width = w, out.height = h;
  try {
    out.rgba.resize(4ull * w * h);
  } catch (const std::bad_alloc&) {
    return std::unexpected(SvgReason::bad_size);
  }
  try {
    const int stride = static_cast<int>(4 * w);
    Surface surface(cairo_image_surface_create_for_data(out.rgba.data(), CAIRO_FORMAT_ARGB32, static_cast<int>(w),
                                                        static_cast<int>(h), stride));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(w)) != stride)
      return std::unexpected(SvgReason::bad_size);
    {
      Context cr(cairo_create(surface.get()));
      if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return std::unexpected(SvgReason::internal);
      Painter(cr.get(), prepared.tree, w, h).draw(prepared.tree.root);
      if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return std::unexpected(SvgReason::internal);
    }
    cairo_surface_flush(surface.get());
    surface.reset();
    straighten_in_place(out.rgba.data(), std::size_t{w} * h);
    return out;
  } catch (...) {
    return std::unexpected(SvgReason::internal);
  }
}

}  // namespace velmora::raster::svg
