#include "raster/svg/render/build.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <numbers>
#include <string_view>
#include <unordered_map>

#include "raster/svg/audit/measures.hpp"
#include "raster/svg/reference/references.hpp"
#include "raster/svg/style/style.hpp"

namespace velmora::raster::svg {

namespace {

constexpr double kKappa = 0.5522847498307936;  // cubic handle length of a quarter circle
// The audit bounds the expanded depth at 64; the builder refuses nesting
// beyond any depth an audited document reaches.
constexpr int kMaxBuildDepth = 160;

// Properties of the cascade.
enum Prop : int {
  p_fill,
  p_fill_opacity,
  p_fill_rule,
  p_stroke,
  p_stroke_width,
  p_stroke_opacity,
  p_stroke_linecap,
  p_stroke_linejoin,
  p_stroke_miterlimit,
  p_stroke_dasharray,
  p_stroke_dashoffset,
  p_visibility,
  p_color,
  p_shape_rendering,
  p_clip_rule,
  p_font_size,
  // not inherited
  p_opacity,
  p_clip_path,
  p_display,
  p_transform,
  p_stop_color,
  p_stop_opacity,
  p_isolation,
  p_mix_blend_mode,
  p_mask,
  p_filter,
  p_overflow,
  p_count
};
constexpr int kFirstPlain = p_opacity;
constexpr std::string_view kPropNames[p_count] = {
    "fill",           "fill-opacity",    "fill-rule",         "stroke",           "stroke-width",      "stroke-opacity",
    "stroke-linecap", "stroke-linejoin", "stroke-miterlimit", "stroke-dasharray", "stroke-dashoffset", "visibility",
    "color",          "shape-rendering", "clip-rule",         "font-size",        "opacity",           "clip-path",
    "display",        "transform",       "stop-color",        "stop-opacity",     "isolation",         "mix-blend-mode",
    "mask",           "filter",          "overflow"};
constexpr std::string_view kInitial[p_count] = {"#000000", "1",    "nonzero", "none", "1",       "1",       "butt",
                                                "miter",   "4",    "none",    "0",    "visible", "#000000", "auto",
                                                "nonzero", "16",   "1",       "none", "inline",  "",        "#000000",
                                                "1",       "auto", "normal",  "none", "none",    "hidden"};

int prop_index(std::string_view name) {
  for (int i = 0; i < p_count; ++i)
    if (kPropNames[i] == name) return i;
  return -1;
}

struct Style {
  std::array<std::string_view, p_count> v = {};
};

struct Viewport {
  double width = 100, height = 100;
};

Box box_of(double l, double t, double r, double b) {
  return {static_cast<float>(l), static_cast<float>(t), static_cast<float>(r), static_cast<float>(b)};
}

Box map_box(const Box& b, const Matrix& m) {
  double xs[4], ys[4];
  const double px[4] = {b.left, b.right, b.right, b.left}, py[4] = {b.top, b.top, b.bottom, b.bottom};
  for (int i = 0; i < 4; ++i) {
    xs[i] = m.a * px[i] + m.c * py[i] + m.e;
    ys[i] = m.b * px[i] + m.d * py[i] + m.f;
  }
  return box_of(*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
                *std::max_element(ys, ys + 4));
}

Box unite(const Box& a, const Box& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Arc from the current point, as cubics (endpoint to centre conversion).
void append_arc(PathData& out, double x0, double y0, double rx, double ry, double angle, bool large, bool sweep,
                double x, double y) {
  auto line = [&] {
    Segment s{SegmentKind::line};
    s.x[0] = static_cast<float>(x), s.y[0] = static_cast<float>(y);
    out.segments.push_back(s);
  };
  if (x0 == x && y0 == y) return;
  rx = std::fabs(rx), ry = std::fabs(ry);
  if (rx == 0 || ry == 0) return line();
  const double phi = angle * std::numbers::pi / 180, cs = std::cos(phi), sn = std::sin(phi);
  const double dx = (x0 - x) / 2, dy = (y0 - y) / 2;
  const double x1p = cs * dx + sn * dy, y1p = -sn * dx + cs * dy;
  const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  if (lambda > 1) rx *= std::sqrt(lambda), ry *= std::sqrt(lambda);
  const double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
  double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
  if (large == sweep) coef = -coef;
  const double cxp = coef * rx * y1p / ry, cyp = -coef * ry * x1p / rx;
  const double cx = cs * cxp - sn * cyp + (x0 + x) / 2, cy = sn * cxp + cs * cyp + (y0 + y) / 2;
  auto angle_of = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  const double t1 = angle_of(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
  double dt = angle_of((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
  if (!sweep && dt > 0) dt -= 2 * std::numbers::pi;
  if (sweep && dt < 0) dt += 2 * std::numbers::pi;
  if (!std::isfinite(dt) || !std::isfinite(cx) || !std::isfinite(cy)) return line();
  const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(dt) / (std::numbers::pi / 2) - 1e-9)));
  const double step = dt / n, k = 4.0 / 3 * std::tan(step / 4);
  double t = t1;
  for (int i = 0; i < n; ++i) {
    const double c1 = std::cos(t), s1 = std::sin(t), c2 = std::cos(t + step), s2 = std::sin(t + step);
    const double ex[3] = {c1 - k * s1, c2 + k * s2, c2}, ey[3] = {s1 + k * c1, s2 - k * c2, s2};
    Segment s{SegmentKind::cubic};
    for (int j = 0; j < 3; ++j) {
      const double px = rx * ex[j], py = ry * ey[j];
      s.x[j] = static_cast<float>(cs * px - sn * py + cx);
      s.y[j] = static_cast<float>(sn * px + cs * py + cy);
    }
    if (i == n - 1) s.x[2] = static_cast<float>(x), s.y[2] = static_cast<float>(y);
    out.segments.push_back(s);
    t += step;
  }
}

void push_point(PathData& out, SegmentKind kind, double x, double y) {
  Segment s{kind};
  s.x[0] = static_cast<float>(x), s.y[0] = static_cast<float>(y);
  out.segments.push_back(s);
}

void push_cubic(PathData& out, double x1, double y1, double x2, double y2, double x, double y) {
  Segment s{SegmentKind::cubic};
  s.x[0] = static_cast<float>(x1), s.y[0] = static_cast<float>(y1);
  s.x[1] = static_cast<float>(x2), s.y[1] = static_cast<float>(y2);
  s.x[2] = static_cast<float>(x), s.y[2] = static_cast<float>(y);
  out.segments.push_back(s);
}

void append_ellipse(PathData& out, double cx, double cy, double rx, double ry) {
  const double kx = rx * kKappa, ky = ry * kKappa;
  push_point(out, SegmentKind::move, cx + rx, cy);
  push_cubic(out, cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
  push_cubic(out, cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
  push_cubic(out, cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
  push_cubic(out, cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
  out.segments.push_back(Segment{SegmentKind::close});
}

// Maps a view box into a viewport of the given size.
Matrix view_box_transform(const std::array<double, 4>& vb, const AspectRatio& ar, double width, double height) {
  double sx = width / vb[2], sy = height / vb[3];
  if (ar.align == 0) return {sx, 0, 0, sy, -vb[0] * sx, -vb[1] * sy};
  const double s = ar.slice ? std::max(sx, sy) : std::min(sx, sy);
  const int ax = (ar.align - 1) % 3, ay = (ar.align - 1) / 3;
  const double tx = (width - vb[2] * s) * ax * 0.5 - vb[0] * s;
  const double ty = (height - vb[3] * s) * ay * 0.5 - vb[1] * s;
  return {s, 0, 0, s, tx, ty};
}

class Builder {
 public:
  explicit Builder(const XmlDocument& doc) : doc_(doc) {}
  std::expected<SvgRenderTree, SvgReason> run();

 private:
  const XmlDocumentAttribute* attr(std::uint32_t e, std::string_view local) const {
    for (auto* a = doc_.attributes_begin(e); a != doc_.attributes_end(e); ++a)
      if (a->local == local && !has_namespace(a->ns)) return a;
    return nullptr;
  }
  std::uint32_t element_by_id(std::string_view id) const {
    auto it = ids_.find(id);
    return it == ids_.end() ? kNoNode : it->second;
  }
  Style compute_style(std::uint32_t e, const Style& parent) const;
  double length(std::string_view text, double reference, const Style& st, double fallback) const;
  double length_attr(std::uint32_t e, std::string_view local, double reference, const Style& st,
                     double fallback) const {
    const auto* a = attr(e, local);
    return a ? length(a->value, reference, st, fallback) : fallback;
  }
  double number(std::string_view text, double fallback) const;
  double diagonal(const Viewport& vp) const { return std::hypot(vp.width, vp.height) / std::sqrt(2.0); }
  bool shape_data(std::uint32_t e, const Style& st, const Viewport& vp, PathData& out) const;
  std::optional<RenderPaint> paint(std::string_view value, std::string_view opacity, const Style& st,
                                   const Box& local_bbox) const;
  std::optional<RenderPaint> gradient(std::uint32_t g, const Box& local_bbox, double opacity) const;
  std::unique_ptr<RenderClip> clip(std::string_view value, const Box& local_bbox, int depth);

  // A container whose children are still being built.
  struct Frame {
    std::uint32_t e;
    Style st;
    Matrix m;     // the children's absolute transform
    Viewport vp;  // the children's viewport
    std::unique_ptr<RenderGroup> group;
    std::vector<RenderNode>* out;  // where the finished group goes
    int depth;
    bool in_clip;
    std::uint32_t next;  // the next child node, or the target of a use
    bool is_use;
    std::optional<Box> viewport_clip;  // in `viewport_m` coordinates
    Matrix viewport_m;
  };

  // Builds the element children of `parent` into `out`, on an explicit
  // stack; `m` is the absolute transform of the parent's content.
  void build(std::uint32_t parent, const Style& st, const Matrix& m, const Viewport& vp, std::vector<RenderNode>& out,
             int depth, bool in_clip);
  // Builds a shape into `out` at once, or pushes a container's frame.
  void open(std::uint32_t e, const Style& parent_style, const Matrix& parent_m, const Viewport& vp,
            std::vector<RenderNode>& out, int depth, bool in_clip, std::uint32_t use_target_of,
            std::vector<Frame>& stack);
  // Finishes a container once its children are built.
  void close(Frame& frame);

  const XmlDocument& doc_;
  std::unordered_map<std::string_view, std::uint32_t> ids_;
  StyleSheetSummary sheet_;
  std::vector<std::vector<CssDeclaration>> rule_declarations_;
  bool failed_ = false;
};

Style Builder::compute_style(std::uint32_t e, const Style& parent) const {
  Style st;
  for (int i = 0; i < p_count; ++i) st.v[i] = i < kFirstPlain ? parent.v[i] : kInitial[i];
  // Priority: importance, origin (attribute, rule, style attribute),
  // specificity, order.
  std::array<std::uint64_t, p_count> best{};
  std::array<bool, p_count> set{};
  auto offer = [&](std::string_view name, std::string_view value, std::uint64_t priority) {
    const int i = prop_index(name);
    if (i < 0 || (set[i] && best[i] > priority)) return;
    set[i] = true, best[i] = priority;
    st.v[i] = value == "inherit" ? parent.v[i] : value;
  };
  std::uint64_t order = 0;
  for (auto* a = doc_.attributes_begin(e); a != doc_.attributes_end(e); ++a)
    if (!has_namespace(a->ns) && a->local != "style") offer(a->local, a->value, order++);
  if (!sheet_.selectors.empty()) {
    const auto* cls = attr(e, "class");
    const auto* id = attr(e, "id");
    std::string_view name = doc_.node(e).name;
    for (const auto& sel : sheet_.selectors) {
      if (!sel.name.empty() && sel.name != name) continue;
      bool match = true;
      for (auto c : sel.classes) {
        bool found = false;
        if (cls) {
          std::string_view v = cls->value;
          std::size_t p = 0;
          while (p < v.size() && !found) {
            while (p < v.size() && is_css_space(v[p])) ++p;
            std::size_t q = p;
            while (q < v.size() && !is_css_space(v[q])) ++q;
            found = v.substr(p, q - p) == c;
            p = q;
          }
        }
        match = match && found;
      }
      for (auto i : sel.ids) match = match && id && id->value == i;
      if (!match) continue;
      const std::uint64_t specificity = sel.ids.size() * 10000 + sel.classes.size() * 100 + (sel.name.empty() ? 0 : 1);
      for (const auto& d : rule_declarations_[sel.rule])
        offer(d.name, d.value,
              (std::uint64_t{d.important} << 62) | (std::uint64_t{1} << 60) | (specificity << 24) | order++);
    }
  }
  if (const auto* style = attr(e, "style")) {
    CssDeclarationReader reader(style->value);
    while (auto d = reader.next())
      offer(d->name, d->value, (std::uint64_t{d->important} << 62) | (std::uint64_t{2} << 60) | order++);
  }
  return st;
}

double Builder::length(std::string_view text, double reference, const Style& st, double fallback) const {
  auto len = parse_svg_length(text);
  if (!len) return fallback;
  switch (len->unit) {
    case LengthUnit::percent:
      return len->number * reference / 100;
    case LengthUnit::em:
    case LengthUnit::ex: {
      auto fs = parse_svg_length(st.v[p_font_size]);
      double size = 16;
      if (fs && fs->unit != LengthUnit::percent && fs->unit != LengthUnit::em && fs->unit != LengthUnit::ex)
        size = fs->number * svg_unit_factor(static_cast<std::uint8_t>(fs->unit)).value_or(1);
      return len->number * size * (len->unit == LengthUnit::ex ? 0.5 : 1);
    }
    default:
      return len->number * svg_unit_factor(static_cast<std::uint8_t>(len->unit)).value_or(1);
  }
}

double Builder::number(std::string_view text, double fallback) const {
  auto len = parse_svg_length(text);
  if (!len) return fallback;
  return len->unit == LengthUnit::percent ? len->number / 100 : len->number;
}

bool Builder::shape_data(std::uint32_t e, const Style& st, const Viewport& vp, PathData& out) const {
  std::string_view name = doc_.node(e).name;
  const double diag = diagonal(vp);
  if (name == "path") {
    if (const auto* d = attr(e, "d")) append_svg_path_data(d->value, out);
  } else if (name == "rect") {
    const double x = length_attr(e, "x", vp.width, st, 0), y = length_attr(e, "y", vp.height, st, 0);
    const double w = length_attr(e, "width", vp.width, st, 0), h = length_attr(e, "height", vp.height, st, 0);
    if (!(w > 0 && h > 0)) return false;
    const auto* rxa = attr(e, "rx");
    const auto* rya = attr(e, "ry");
    double rx = rxa ? length(rxa->value, vp.width, st, -1) : -1, ry = rya ? length(rya->value, vp.height, st, -1) : -1;
    if (rx < 0) rx = ry;
    if (ry < 0) ry = rx;
    rx = std::clamp(rx, 0.0, w / 2), ry = std::clamp(ry, 0.0, h / 2);
    if (rx > 0 && ry > 0) {
      const double kx = rx * kKappa, ky = ry * kKappa;
      push_point(out, SegmentKind::move, x + rx, y);
      push_point(out, SegmentKind::line, x + w - rx, y);
      push_cubic(out, x + w - rx + kx, y, x + w, y + ry - ky, x + w, y + ry);
      push_point(out, SegmentKind::line, x + w, y + h - ry);
      push_cubic(out, x + w, y + h - ry + ky, x + w - rx + kx, y + h, x + w - rx, y + h);
      push_point(out, SegmentKind::line, x + rx, y + h);
      push_cubic(out, x + rx - kx, y + h, x, y + h - ry + ky, x, y + h - ry);
      push_point(out, SegmentKind::line, x, y + ry);
      push_cubic(out, x, y + ry - ky, x + rx - kx, y, x + rx, y);
    } else {
      push_point(out, SegmentKind::move, x, y);
      push_point(out, SegmentKind::line, x + w, y);
      push_point(out, SegmentKind::line, x + w, y + h);
      push_point(out, SegmentKind::line, x, y + h);
    }
    out.segments.push_back(Segment{SegmentKind::close});
  } else if (name == "circle" || name == "ellipse") {
    const double cx = length_attr(e, "cx", vp.width, st, 0), cy = length_attr(e, "cy", vp.height, st, 0);
    double rx, ry;
    if (name == "circle") {
      rx = ry = length_attr(e, "r", diag, st, 0);
    } else {
      rx = length_attr(e, "rx", vp.width, st, -1), ry = length_attr(e, "ry", vp.height, st, -1);
      if (rx < 0) rx = ry;
      if (ry < 0) ry = rx;
    }
    if (!(rx > 0 && ry > 0)) return false;
    append_ellipse(out, cx, cy, rx, ry);
  } else if (name == "line") {
    push_point(out, SegmentKind::move, length_attr(e, "x1", vp.width, st, 0), length_attr(e, "y1", vp.height, st, 0));
    push_point(out, SegmentKind::line, length_attr(e, "x2", vp.width, st, 0), length_attr(e, "y2", vp.height, st, 0));
  } else if (name == "polyline" || name == "polygon") {
    const auto* pts = attr(e, "points");
    if (!pts) return false;
    PointsReader reader(pts->value);
    bool first = true;
    while (!reader.at_end()) {
      auto pt = reader.next();
      if (!pt) break;
      push_point(out, first ? SegmentKind::move : SegmentKind::line, pt->first, pt->second);
      first = false;
    }
    if (out.segments.size() < 2) return false;
    if (name == "polygon") out.segments.push_back(Segment{SegmentKind::close});
  }
  return out.segments.size() >= 2;
}

std::optional<RenderPaint> Builder::gradient(std::uint32_t g, const Box& bbox, double opacity) const {
  // The gradient and those its href chain names, nearest first.
  std::vector<std::uint32_t> chain{g};
  while (chain.size() < 8) {
    const auto* href = attr(chain.back(), "href");
    if (!href) break;
    auto id = parse_svg_iri(href->value);
    const std::uint32_t next = id ? element_by_id(*id) : kNoNode;
    if (next == kNoNode) break;
    std::string_view n = doc_.node(next).name;
    if ((n != "linearGradient" && n != "radialGradient") || std::find(chain.begin(), chain.end(), next) != chain.end())
      break;
    chain.push_back(next);
  }
  auto inherited = [&](std::string_view local) -> const XmlDocumentAttribute* {
    for (std::uint32_t c : chain)
      if (const auto* a = attr(c, local)) return a;
    return nullptr;
  };
  RenderPaint p;
  p.opacity = static_cast<float>(opacity);
  const bool linear = doc_.node(g).name == "linearGradient";
  p.type = linear ? PaintType::linear_gradient : PaintType::radial_gradient;
  for (std::uint32_t c : chain) {
    Style parent;
    for (int i = 0; i < p_count; ++i) parent.v[i] = kInitial[i];
    for (std::uint32_t s = doc_.node(c).first_child; s != kNoNode; s = doc_.node(s).next_sibling) {
      if (!doc_.is_element(s) || doc_.node(s).name != "stop" ||
          (has_namespace(doc_.node(s).ns) && !in_svg_namespace(doc_, doc_.node(s).ns)))
        continue;
      Style st = compute_style(s, parent);
      const auto* off = attr(s, "offset");
      float offset = static_cast<float>(std::clamp(off ? number(off->value, 0) : 0.0, 0.0, 1.0));
      if (!p.stops.empty()) offset = std::max(offset, p.stops.back().offset);
      Rgba color = parse_svg_color(st.v[p_stop_color]).value_or(Rgba{});
      const double so = std::clamp(number(st.v[p_stop_opacity], 1), 0.0, 1.0);
      color.a = static_cast<std::uint8_t>(std::lround(color.a * so));
      p.stops.push_back({offset, color});
    }
    if (!p.stops.empty()) break;
  }
  if (p.stops.empty()) return std::nullopt;
  if (p.stops.size() == 1) {
    RenderPaint solid;
    solid.color = p.stops[0].color;
    solid.color.a = static_cast<std::uint8_t>(std::lround(solid.color.a * opacity));
    solid.opacity = p.opacity;
    return solid;
  }
  const auto* units = inherited("gradientUnits");
  const bool bbox_units = !units || units->value != "userSpaceOnUse";
  Matrix m;
  if (bbox_units) {
    const double w = bbox.right - bbox.left, h = bbox.bottom - bbox.top;
    if (!(w > 0 && h > 0)) return std::nullopt;
    m = {w, 0, 0, h, bbox.left, bbox.top};
  }
  if (const auto* gt = inherited("gradientTransform"))
    if (auto t = parse_svg_transform(gt->value)) m = m.after(*t);
  p.transform = Transform::from(m);
  const Style none_style;
  auto coord = [&](std::string_view local, double fallback, double reference) {
    const auto* a = inherited(local);
    if (!a) return static_cast<float>(fallback);
    if (bbox_units) return static_cast<float>(number(a->value, fallback));
    return static_cast<float>(length(a->value, reference, none_style, fallback));
  };
  const double ref = 100;  // a percentage in user space resolves against a 100-unit viewport
  if (linear) {
    p.x1 = coord("x1", 0, ref), p.y1 = coord("y1", 0, ref);
    p.x2 = coord("x2", bbox_units ? 1 : ref, ref), p.y2 = coord("y2", 0, ref);
  } else {
    p.cx = coord("cx", bbox_units ? 0.5 : ref / 2, ref), p.cy = coord("cy", bbox_units ? 0.5 : ref / 2, ref);
    p.r = coord("r", bbox_units ? 0.5 : ref / 2, ref);
    p.fx = coord("fx", p.cx, ref), p.fy = coord("fy", p.cy, ref), p.fr = coord("fr", 0, ref);
  }
  if (const auto* sm = inherited("spreadMethod"))
    p.spread = sm->value == "reflect" ? Spread::reflect : sm->value == "repeat" ? Spread::repeat : Spread::pad;
  return p;
}

std::optional<RenderPaint> Builder::paint(std::string_view value, std::string_view opacity_text, const Style& st,
                                          const Box& bbox) const {
  auto parsed = parse_svg_paint(value);
  if (!parsed) return std::nullopt;
  const double opacity = std::clamp(number(opacity_text, 1), 0.0, 1.0);
  auto solid = [&](Rgba c) {
    RenderPaint p;
    p.color = c;
    p.color.a = static_cast<std::uint8_t>(std::lround(c.a * opacity));
    p.opacity = static_cast<float>(opacity);
    return p;
  };
  auto current = [&] { return parse_svg_color(st.v[p_color]).value_or(Rgba{}); };
  switch (parsed->kind) {
    case PaintKind::none:
    case PaintKind::context_fill:
    case PaintKind::context_stroke:
      return std::nullopt;
    case PaintKind::color:
      return solid(parsed->color);
    case PaintKind::current_color:
      return solid(current());
    case PaintKind::url: {
      const std::uint32_t target = element_by_id(parsed->id);
      if (target != kNoNode) {
        std::string_view n = doc_.node(target).name;
        if (n == "linearGradient" || n == "radialGradient") {
          if (auto g = gradient(target, bbox, opacity)) return g;
          return std::nullopt;
        }
      }
      if (parsed->fallback == PaintKind::color) return solid(parsed->fallback_color);
      if (parsed->fallback == PaintKind::current_color) return solid(current());
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::unique_ptr<RenderClip> Builder::clip(std::string_view value, const Box& bbox, int depth) {
  // A clip path and the chain of clip paths it is clipped by in turn.
  std::unique_ptr<RenderClip> head;
  std::unique_ptr<RenderClip>* slot = &head;
  for (int level = 0; level <= kMaxBuildDepth; ++level) {
    auto id = parse_svg_func_iri(value);
    if (!id) break;
    const std::uint32_t c = element_by_id(*id);
    if (c == kNoNode || doc_.node(c).name != "clipPath") break;
    auto out = std::make_unique<RenderClip>();
    Matrix m;
    if (const auto* t = attr(c, "transform"))
      if (auto parsed = parse_svg_transform(t->value)) m = *parsed;
    if (const auto* units = attr(c, "clipPathUnits"); units && units->value == "objectBoundingBox")
      m = m.after(Matrix{bbox.right - bbox.left, 0, 0, bbox.bottom - bbox.top, bbox.left, bbox.top});
    out->transform = Transform::from(m);
    Style base;
    for (int i = 0; i < p_count; ++i) base.v[i] = kInitial[i];
    const Style st = compute_style(c, base);
    build(c, st, Matrix{}, Viewport{}, out->content.children, depth + 1, true);
    *slot = std::move(out);
    slot = &(*slot)->clip;
    if (st.v[p_clip_path] == "none") break;
    value = st.v[p_clip_path];
  }
  return head;
}

void Builder::build(std::uint32_t parent, const Style& st, const Matrix& m, const Viewport& vp,
                    std::vector<RenderNode>& out, int depth, bool in_clip) {
  std::vector<Frame> stack;
  for (std::uint32_t c = doc_.node(parent).first_child; c != kNoNode; c = doc_.node(c).next_sibling) {
    if (!doc_.is_element(c)) continue;
    open(c, st, m, vp, out, depth + 1, in_clip, kNoNode, stack);
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next != kNoNode) {
        // The frame's values are copied: opening a child may grow the stack.
        const std::uint32_t child = f.next, e = f.e;
        const Style child_style = f.st;
        const Matrix child_m = f.m;
        const Viewport child_vp = f.vp;
        std::vector<RenderNode>& into = f.group->children;
        const int child_depth = f.depth + 1;
        const bool child_in_clip = f.in_clip;
        if (f.is_use) {
          f.next = kNoNode;
          open(child, child_style, child_m, child_vp, into, child_depth, child_in_clip, e, stack);
        } else {
          std::uint32_t next = doc_.node(child).next_sibling;
          while (next != kNoNode && !doc_.is_element(next)) next = doc_.node(next).next_sibling;
          f.next = next;
          open(child, child_style, child_m, child_vp, into, child_depth, child_in_clip, kNoNode, stack);
        }
        continue;
      }
      Frame done = std::move(f);
      stack.pop_back();
      close(done);
    }
  }
}

void Builder::open(std::uint32_t e, const Style& parent_style, const Matrix& parent_m, const Viewport& vp,
                   std::vector<RenderNode>& out, int depth, bool in_clip, std::uint32_t use_target_of,
                   std::vector<Frame>& stack) {
  if (depth > kMaxBuildDepth) {
    failed_ = true;
    return;
  }
  const auto& node = doc_.node(e);
  if (has_namespace(node.ns) && !in_svg_namespace(doc_, node.ns)) return;
  std::string_view name = node.name;
  const bool shape = name == "path" || name == "rect" || name == "circle" || name == "ellipse" || name == "line" ||
                     name == "polyline" || name == "polygon";
  const bool container =
      name == "g" || name == "a" || name == "svg" || name == "use" || (name == "symbol" && use_target_of != kNoNode);
  if (!shape && !container) return;
  if (in_clip && !shape && name != "use") return;
  const Style st = compute_style(e, parent_style);
  if (st.v[p_display] == "none") return;
  Matrix local;
  if (!st.v[p_transform].empty())
    if (auto t = parse_svg_transform(st.v[p_transform])) local = *t;
  Matrix m = parent_m.after(local);
  Viewport inner_vp = vp;
  // A nested viewport clips to its rectangle (in `viewport_m` coordinates)
  // unless its overflow is visible.
  std::optional<Box> viewport_clip;
  Matrix viewport_m;
  if (name == "use") {
    const double x = length_attr(e, "x", vp.width, st, 0), y = length_attr(e, "y", vp.height, st, 0);
    m = m.after(Matrix{1, 0, 0, 1, x, y});
  } else if (name == "svg" || name == "symbol") {
    // A nested viewport (or a symbol through its use): size and view box.
    const std::uint32_t sizer = name == "symbol" ? use_target_of : e;
    const double x = name == "svg" ? length_attr(e, "x", vp.width, st, 0) : 0;
    const double y = name == "svg" ? length_attr(e, "y", vp.height, st, 0) : 0;
    const double w = length_attr(sizer, "width", vp.width, st, vp.width);
    const double h = length_attr(sizer, "height", vp.height, st, vp.height);
    if (!(w > 0 && h > 0)) return;
    m = m.after(Matrix{1, 0, 0, 1, x, y});
    inner_vp = {w, h};
    if (!in_clip && st.v[p_overflow] != "visible" && st.v[p_overflow] != "auto") {
      viewport_clip = box_of(0, 0, w, h);
      viewport_m = m;
    }
    if (const auto* vb = attr(e, "viewBox"))
      if (auto box = parse_svg_view_box(vb->value)) {
        AspectRatio ar;
        if (const auto* pa = attr(e, "preserveAspectRatio"))
          if (auto parsed = parse_svg_aspect_ratio(pa->value)) ar = *parsed;
        m = m.after(view_box_transform(*box, ar, w, h));
        inner_vp = {(*box)[2], (*box)[3]};
      }
  }

  if (shape) {
    auto path = std::make_unique<RenderPath>();
    if (!shape_data(e, st, vp, path->data)) return;
    auto local_box = path->data.bounds();
    if (!local_box) return;
    path->transform = Transform::from(m);
    path->visible = st.v[p_visibility] == "visible";
    path->anti_alias = st.v[p_shape_rendering] != "crispEdges" && st.v[p_shape_rendering] != "optimizeSpeed";
    if (in_clip) {
      RenderFill fill;
      fill.even_odd = st.v[p_clip_rule] == "evenodd";
      path->fill = fill;
    } else {
      if (auto p = paint(st.v[p_fill], st.v[p_fill_opacity], st, *local_box))
        path->fill = RenderFill{std::move(*p), st.v[p_fill_rule] == "evenodd"};
      const double width = length(st.v[p_stroke_width], diagonal(vp), st, 1);
      if (width > 0)
        if (auto p = paint(st.v[p_stroke], st.v[p_stroke_opacity], st, *local_box)) {
          RenderStroke s;
          s.paint = std::move(*p);
          s.width = static_cast<float>(width);
          s.miter_limit = static_cast<float>(std::max(1.0, number(st.v[p_stroke_miterlimit], 4)));
          std::string_view join = st.v[p_stroke_linejoin];
          s.join = join == "round"        ? LineJoin::round
                   : join == "bevel"      ? LineJoin::bevel
                   : join == "miter-clip" ? LineJoin::miter_clip
                                          : LineJoin::miter;
          std::string_view cap = st.v[p_stroke_linecap];
          s.cap = cap == "round" ? LineCap::round : cap == "square" ? LineCap::square : LineCap::butt;
          if (st.v[p_stroke_dasharray] != "none") {
            std::vector<float> dashes;
            std::string_view list = st.v[p_stroke_dasharray];
            std::size_t pos = 0;
            bool ok = true;
            while (pos < list.size()) {
              while (pos < list.size() && (is_css_space(list[pos]) || list[pos] == ',')) ++pos;
              if (pos >= list.size()) break;
              auto len = read_svg_length(list.substr(pos));
              if (!len) break;
              const std::size_t end = pos + len->second;
              const double d = length(list.substr(pos, len->second), diagonal(vp), st, 0);
              ok = ok && d >= 0;
              dashes.push_back(static_cast<float>(d));
              pos = end;
            }
            if (ok && !dashes.empty()) {
              if (dashes.size() % 2) dashes.insert(dashes.end(), dashes.begin(), dashes.end());
              s.dashes = std::move(dashes);
              s.dash_offset = static_cast<float>(length(st.v[p_stroke_dashoffset], diagonal(vp), st, 0));
            }
          }
          path->stroke = std::move(s);
        }
    }
    const Matrix pm = path->transform.matrix();
    path->bbox = map_box(*local_box, pm);
    Box stroked = *local_box;
    if (path->stroke) {
      double grow = path->stroke->width / 2;
      if (path->stroke->join == LineJoin::miter || path->stroke->join == LineJoin::miter_clip)
        grow *= std::max<double>(path->stroke->miter_limit, std::sqrt(2.0));
      else
        grow *= std::sqrt(2.0);
      stroked = box_of(stroked.left - grow, stroked.top - grow, stroked.right + grow, stroked.bottom + grow);
    }
    path->stroke_bbox = map_box(stroked, pm);
    if (in_clip && !path->visible) return;
    const double opacity = std::clamp(number(st.v[p_opacity], 1), 0.0, 1.0);
    const bool needs_group = !in_clip && (opacity != 1 || st.v[p_clip_path] != "none");
    if (!needs_group) {
      out.emplace_back(std::move(path));
      return;
    }
    auto group = std::make_unique<RenderGroup>();
    group->opacity = static_cast<float>(opacity);
    group->transform = Transform::from(m);
    group->layer_bbox = path->stroke_bbox;
    group->has_layer_bbox = true;
    if (st.v[p_clip_path] != "none") group->clip = clip(st.v[p_clip_path], *local_box, depth);
    group->children.emplace_back(std::move(path));
    out.emplace_back(std::move(group));
    return;
  }

  auto group = std::make_unique<RenderGroup>();
  group->transform = Transform::from(m);
  if (!in_clip) {
    group->opacity = static_cast<float>(std::clamp(number(st.v[p_opacity], 1), 0.0, 1.0));
    group->isolate = st.v[p_isolation] == "isolate";
    static constexpr std::string_view kBlends[] = {
        "normal",     "multiply",   "screen",     "overlay",   "darken", "lighten",    "color-dodge", "color-burn",
        "hard-light", "soft-light", "difference", "exclusion", "hue",    "saturation", "color",       "luminosity"};
    for (std::size_t i = 0; i < std::size(kBlends); ++i)
      if (st.v[p_mix_blend_mode] == kBlends[i]) group->blend = static_cast<BlendMode>(i);
  }
  std::uint32_t first = kNoNode;
  const bool is_use = name == "use";
  if (is_use) {
    const auto* href = attr(e, "href");
    auto id = href ? parse_svg_iri(href->value) : std::nullopt;
    first = id ? element_by_id(*id) : kNoNode;
    if (first == kNoNode) return;
  } else {
    first = node.first_child;
    while (first != kNoNode && !doc_.is_element(first)) first = doc_.node(first).next_sibling;
  }
  // The children of a use are built in the use's viewport.
  stack.push_back(Frame{e, st, m, is_use ? vp : inner_vp, std::move(group), &out, depth, in_clip, first, is_use,
                        viewport_clip, viewport_m});
}

void Builder::close(Frame& frame) {
  auto& group = frame.group;
  const Style& st = frame.st;
  const Matrix& m = frame.m;
  const bool in_clip = frame.in_clip;
  const int depth = frame.depth;
  std::vector<RenderNode>& out = *frame.out;
  const std::optional<Box>& viewport_clip = frame.viewport_clip;
  const Matrix& viewport_m = frame.viewport_m;
  if (group->children.empty()) return;
  // The layer box: the union of what the children may paint.
  bool any = false;
  for (const auto& child : group->children) {
    Box b;
    if (auto* g = std::get_if<std::unique_ptr<RenderGroup>>(&child)) {
      if (!(*g)->has_layer_bbox) continue;
      b = (*g)->layer_bbox;
    } else {
      b = std::get<std::unique_ptr<RenderPath>>(child)->stroke_bbox;
    }
    group->layer_bbox = any ? unite(group->layer_bbox, b) : b;
    any = true;
  }
  group->has_layer_bbox = any;
  if (!in_clip && st.v[p_clip_path] != "none") {
    // A clip in the element's own coordinates, its bounding-box units from
    // the element's content.
    Box local_box{0, 0, 0, 0};
    const Matrix& a = m;
    const double det = a.a * a.d - a.b * a.c;
    if (any && det != 0 && std::isfinite(det)) {
      const Matrix inverse{
          a.d / det, -a.b / det, -a.c / det, a.a / det, (a.c * a.f - a.d * a.e) / det, (a.b * a.e - a.a * a.f) / det};
      local_box = map_box(group->layer_bbox, inverse);
    }
    group->clip = clip(st.v[p_clip_path], local_box, depth);
  }
  if (viewport_clip && any) {
    auto rect = std::make_unique<RenderPath>();
    const Box& r = *viewport_clip;
    push_point(rect->data, SegmentKind::move, r.left, r.top);
    push_point(rect->data, SegmentKind::line, r.right, r.top);
    push_point(rect->data, SegmentKind::line, r.right, r.bottom);
    push_point(rect->data, SegmentKind::line, r.left, r.bottom);
    rect->data.segments.push_back(Segment{SegmentKind::close});
    rect->bbox = rect->stroke_bbox = r;
    rect->fill = RenderFill{};
    auto viewport = std::make_unique<RenderGroup>();
    viewport->transform = Transform::from(viewport_m);
    viewport->layer_bbox = group->layer_bbox;
    viewport->has_layer_bbox = true;
    viewport->clip = std::make_unique<RenderClip>();
    viewport->clip->content.children.emplace_back(std::move(rect));
    viewport->children.emplace_back(std::move(group));
    out.emplace_back(std::move(viewport));
    return;
  }
  out.emplace_back(std::move(group));
}

std::expected<SvgRenderTree, SvgReason> Builder::run() {
  const std::uint32_t root = doc_.root_element;
  if (root == kNoNode) return std::unexpected(SvgReason::malformed);
  for (std::uint32_t i = root; i < doc_.nodes.size(); ++i) {
    if (i != root && doc_.nodes[i].parent == 0) break;
    if (!doc_.is_element(i)) continue;
    if (const auto* id = attr(i, "id")) ids_.emplace(id->value, i);
  }
  auto sheet = read_svg_stylesheets(doc_);
  if (!sheet) return std::unexpected(SvgReason::malformed);
  sheet_ = std::move(*sheet);
  for (const auto& rule : sheet_.rules) {
    auto& decls = rule_declarations_.emplace_back();
    CssDeclarationReader reader(rule.block);
    while (auto d = reader.next()) decls.push_back(*d);
  }

  SvgRenderTree tree;
  Style base;
  for (int i = 0; i < p_count; ++i) base.v[i] = kInitial[i];
  const Style st = compute_style(root, base);
  std::optional<std::array<double, 4>> view_box;
  if (const auto* vb = attr(root, "viewBox")) view_box = parse_svg_view_box(vb->value);
  auto side = [&](std::string_view local, int index) {
    const auto* a = attr(root, local);
    auto len = a ? parse_svg_length(a->value) : std::nullopt;
    if (len && len->unit == LengthUnit::percent) return view_box ? (*view_box)[index] * len->number / 100 : 100.0;
    if (len && len->unit != LengthUnit::em && len->unit != LengthUnit::ex)
      return len->number * svg_unit_factor(static_cast<std::uint8_t>(len->unit)).value_or(1);
    if (len) return length(a->value, 0, st, 0);
    return view_box ? (*view_box)[index] : 100.0;
  };
  const double width = side("width", 2), height = side("height", 3);
  tree.width = static_cast<float>(width);
  tree.height = static_cast<float>(height);
  if (!(tree.width > 0 && tree.height > 0) || !std::isfinite(tree.width) || !std::isfinite(tree.height))
    return tree;  // the size choice refuses it
  Matrix m;
  Viewport vp{width, height};
  if (view_box) {
    AspectRatio ar;
    if (const auto* pa = attr(root, "preserveAspectRatio"))
      if (auto parsed = parse_svg_aspect_ratio(pa->value)) ar = *parsed;
    m = view_box_transform(*view_box, ar, width, height);
    vp = {(*view_box)[2], (*view_box)[3]};
  }
  build(root, st, m, vp, tree.root.children, 0, false);
  if (failed_) return std::unexpected(SvgReason::malformed);
  return tree;
}

}  // namespace

std::optional<Box> PathData::bounds() const {
  bool any = false;
  Box b;
  for (const auto& s : segments)
    for (int i = 0; i < s.points(); ++i) {
      if (!any) b = {s.x[i], s.y[i], s.x[i], s.y[i]};
      b = {std::min(b.left, s.x[i]), std::min(b.top, s.y[i]), std::max(b.right, s.x[i]), std::max(b.bottom, s.y[i])};
      any = true;
    }
  if (!any) return std::nullopt;
  return b;
}

void append_svg_path_data(std::string_view text, PathData& out) {
  PathReader reader(text);
  double cx = 0, cy = 0, sx = 0, sy = 0, lx = 0, ly = 0;
  char previous = 0;
  bool open = false;
  PathSegment segment;
  while (reader.read(segment)) {
    const PathSegment* seg = &segment;
    const auto& v = seg->v;
    const double ox = seg->relative ? cx : 0, oy = seg->relative ? cy : 0;
    const char c = seg->command;
    if (c != 'M' && !open) {
      // Drawing after a close starts at the subpath's start.
      push_point(out, SegmentKind::move, cx, cy);
      open = true;
    }
    switch (c) {
      case 'M':
        cx = sx = v[0] + ox, cy = sy = v[1] + oy;
        push_point(out, SegmentKind::move, cx, cy);
        open = true;
        break;
      case 'L':
      case 'H':
      case 'V':
        if (c == 'L') cx = v[0] + ox, cy = v[1] + oy;
        if (c == 'H') cx = v[0] + ox;
        if (c == 'V') cy = v[0] + oy;
        push_point(out, SegmentKind::line, cx, cy);
        break;
      case 'C':
      case 'S': {
        double x1, y1;
        int k = 0;
        if (c == 'C') {
          x1 = v[0] + ox, y1 = v[1] + oy, k = 2;
        } else {
          const bool smooth = previous == 'C' || previous == 'S';
          x1 = smooth ? 2 * cx - lx : cx, y1 = smooth ? 2 * cy - ly : cy;
        }
        lx = v[k] + ox, ly = v[k + 1] + oy;
        cx = v[k + 2] + ox, cy = v[k + 3] + oy;
        push_cubic(out, x1, y1, lx, ly, cx, cy);
        break;
      }
      case 'Q':
      case 'T': {
        if (c == 'Q') {
          lx = v[0] + ox, ly = v[1] + oy;
          cx = v[2] + ox, cy = v[3] + oy;
        } else {
          const bool smooth = previous == 'Q' || previous == 'T';
          lx = smooth ? 2 * cx - lx : cx, ly = smooth ? 2 * cy - ly : cy;
          cx = v[0] + ox, cy = v[1] + oy;
        }
        Segment s{SegmentKind::quad};
        s.x[0] = static_cast<float>(lx), s.y[0] = static_cast<float>(ly);
        s.x[1] = static_cast<float>(cx), s.y[1] = static_cast<float>(cy);
        out.segments.push_back(s);
        break;
      }
      case 'A': {
        const double x = v[5] + ox, y = v[6] + oy;
        append_arc(out, cx, cy, v[0], v[1], v[2], v[3] != 0, v[4] != 0, x, y);
        cx = x, cy = y;
        break;
      }
      case 'Z':
        out.segments.push_back(Segment{SegmentKind::close});
        cx = sx, cy = sy;
        open = false;
        break;
      default:
        break;
    }
    previous = c;
  }
}

std::expected<SvgRenderTree, SvgReason> build_svg_render_tree(const XmlDocument& doc) {
  try {
    return Builder(doc).run();
  } catch (...) {
    return std::unexpected(SvgReason::internal);
  }
}

}  // namespace velmora::raster::svg
