#pragma once
// The render tree of an audited SVG document: groups and paths with
// everything the cost estimate reads and the drawing uses, in absolute
// coordinates of the document's user space.
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "raster/svg/value/values.hpp"

namespace velmora::raster::svg {

struct Box {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// (x, y) -> (sx x + kx y + tx, ky x + sy y + ty), as 32-bit floats.
struct Transform {
  float sx = 1, ky = 0, kx = 0, sy = 1, tx = 0, ty = 0;

  static Transform from(const Matrix& m) {
    return {static_cast<float>(m.a), static_cast<float>(m.b), static_cast<float>(m.c),
            static_cast<float>(m.d), static_cast<float>(m.e), static_cast<float>(m.f)};
  }
  Matrix matrix() const { return {sx, ky, kx, sy, tx, ty}; }
  // This transform applied after `inner`.
  Transform then_after(const Transform& inner) const { return from(matrix().after(inner.matrix())); }
};

enum class SegmentKind : std::uint8_t { move, line, quad, cubic, close };

struct Segment {
  SegmentKind kind;
  float x[3] = {0, 0, 0}, y[3] = {0, 0, 0};  // end point last: move/line 1, quad 2, cubic 3 points
  int points() const {
    return kind == SegmentKind::quad ? 2 : kind == SegmentKind::cubic ? 3 : kind == SegmentKind::close ? 0 : 1;
  }
};

struct PathData {
  std::vector<Segment> segments;
  // The bounds of every point, control points included; nothing when empty.
  std::optional<Box> bounds() const;
};

enum class PaintType : std::uint8_t { color, linear_gradient, radial_gradient, pattern };
enum class Spread : std::uint8_t { pad, reflect, repeat };

struct GradientStop {
  float offset = 0;
  Rgba color;  // stop opacity applied
};

struct RenderPaint {
  PaintType type = PaintType::color;
  Rgba color;  // colour paints, the paint's opacity applied
  float opacity = 1;
  // Gradients, in absolute coordinates: `transform` maps gradient space to
  // the document's user space.
  std::vector<GradientStop> stops;
  float x1 = 0, y1 = 0, x2 = 1, y2 = 0;                                // linear
  float cx = 0.5f, cy = 0.5f, r = 0.5f, fx = 0.5f, fy = 0.5f, fr = 0;  // radial
  Spread spread = Spread::pad;
  Transform transform;
};

enum class LineJoin : std::uint8_t { miter, miter_clip, round, bevel };
enum class LineCap : std::uint8_t { butt, round, square };

struct RenderFill {
  RenderPaint paint;
  bool even_odd = false;
};

struct RenderStroke {
  RenderPaint paint;
  float width = 1;
  float miter_limit = 4;
  LineJoin join = LineJoin::miter;
  LineCap cap = LineCap::butt;
  std::optional<std::vector<float>> dashes;
  float dash_offset = 0;
};

struct RenderPath {
  bool visible = true;
  bool anti_alias = true;
  Transform transform;    // absolute
  Box bbox, stroke_bbox;  // absolute
  std::optional<RenderFill> fill;
  std::optional<RenderStroke> stroke;
  PathData data;  // in the path's own coordinates
};

struct RenderGroup;
struct RenderClip;

using RenderNode = std::variant<std::unique_ptr<RenderGroup>, std::unique_ptr<RenderPath>>;

enum class BlendMode : std::uint8_t {
  normal,
  multiply,
  screen,
  overlay,
  darken,
  lighten,
  color_dodge,
  color_burn,
  hard_light,
  soft_light,
  difference,
  exclusion,
  hue,
  saturation,
  color,
  luminosity,
};

struct RenderGroup {
  std::vector<RenderNode> children;
  float opacity = 1;
  bool isolate = false;
  bool has_mask = false;
  std::uint32_t filters = 0;
  BlendMode blend = BlendMode::normal;
  std::unique_ptr<RenderClip> clip;
  Box layer_bbox;  // absolute
  bool has_layer_bbox = false;
  Transform transform;  // absolute
};

struct RenderClip {
  Transform transform;
  std::unique_ptr<RenderClip> clip;
  RenderGroup content;
};

struct SvgRenderTree {
  float width = 100, height = 100;
  RenderGroup root;
};

}  // namespace velmora::raster::svg
