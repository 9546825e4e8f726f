#include "raster/svg/render/estimate.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "raster/svg/render/stroke.hpp"

namespace velmora::raster::svg {

namespace {

constexpr std::uint64_t kMaxNodes = 32768;
constexpr std::uint64_t kMaxLayerDepth = 8;
constexpr double kMaxLayerSide = 8191;
constexpr double kMaxPathMemory = 16777216;
constexpr double kMaxBigCoordinate = 131072;
constexpr double kMaxDeviceStrokeReach = 65536;
constexpr double kSortThreshold = 1048576;
constexpr double kInf = std::numeric_limits<double>::infinity();

struct ClipRect {
  double x0, y0, x1, y1;
};

struct Item {
  const RenderGroup* group;
  ClipRect clip;
  std::uint64_t layer_pixels;
  std::uint64_t depth;
};

struct Accumulator {
  std::uint64_t nodes = 0;
  double painted = 0;
  double cost = 0;
  std::uint64_t peak_layer = 0;
  double max_memory = 0;
  std::vector<std::pair<double, double>> events;  // row events of one path, reused
};

struct Pt {
  double x, y;
};

Pt apply(const Transform& m, double x, double y) {
  return {static_cast<double>(m.sx) * x + static_cast<double>(m.kx) * y + m.tx,
          static_cast<double>(m.ky) * x + static_cast<double>(m.sy) * y + m.ty};
}

// T0 . inner as float transforms.
Transform compose(const Transform& outer, const Transform& inner) { return outer.then_after(inner); }

std::optional<ClipRect> map_rect(const Box& b, const Transform& m) {
  const Pt c[4] = {apply(m, b.left, b.top), apply(m, b.right, b.top), apply(m, b.right, b.bottom),
                   apply(m, b.left, b.bottom)};
  ClipRect r{c[0].x, c[0].y, c[0].x, c[0].y};
  for (const auto& p : c) r = {std::min(r.x0, p.x), std::min(r.y0, p.y), std::max(r.x1, p.x), std::max(r.y1, p.y)};
  if (!std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.x1) || !std::isfinite(r.y1) || r.x1 < r.x0 ||
      r.y1 < r.y0)
    return std::nullopt;
  return r;
}

double cut_area(const std::optional<ClipRect>& r, const ClipRect& clip) {
  if (!r) return 0;
  const double w = std::min(r->x1, clip.x1) - std::max(r->x0, clip.x0);
  const double h = std::min(r->y1, clip.y1) - std::max(r->y0, clip.y0);
  return std::max(0.0, w) * std::max(0.0, h);
}

double paint_factor(const RenderPaint& p) {
  return p.type == PaintType::color ? 1.0 : 1.0 + static_cast<double>(p.stops.size()) * 0.125;
}

double point_distance(Pt a, Pt b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Calls `visit` with each segment of closing_segments(data), without
// building the list.
template <class Visit>
void for_each_closing_segment(const PathData& data, Visit&& visit) {
  bool open = false;
  const Segment close{SegmentKind::close};
  for (const auto& s : data.segments) {
    if (s.kind == SegmentKind::move) {
      if (open) visit(close);
      open = false;
    } else {
      open = s.kind != SegmentKind::close;
    }
    visit(s);
  }
  if (open) visit(close);
}

void coverage_cost(Accumulator& acc, const PathData& data, const Transform& m, const ClipRect& clip,
                   double memory_base) {
  bool inside = false;
  if (auto b = data.bounds())
    if (auto r = map_rect(*b, m))
      inside = clip.x0 <= r->x0 - 1 && clip.y0 <= r->y0 - 1 && clip.x1 >= r->x1 + 1 && clip.y1 >= r->y1 + 1;
  double total = 0, mapped_length = 0;
  std::vector<std::pair<double, double>>& events = acc.events;
  events.clear();
  Pt current{0, 0}, start{0, 0};
  for_each_closing_segment(data, [&](const Segment& s) {
    if (s.kind == SegmentKind::move) {
      current = start = apply(m, s.x[0], s.y[0]);
      return;
    }
    Pt pts[4];
    int n = 0;
    pts[n++] = current;
    if (s.kind == SegmentKind::close) {
      pts[n++] = start;
    } else {
      for (int i = 0; i < s.points(); ++i) pts[n++] = apply(m, s.x[i], s.y[i]);
    }
    for (int i = 1; i < n; ++i) mapped_length += point_distance(pts[i - 1], pts[i]);
    current = pts[n - 1];
    double ymin = pts[0].y, ymax = pts[0].y, xmin = pts[0].x, xmax = pts[0].x;
    for (int i = 1; i < n; ++i) {
      ymin = std::min(ymin, pts[i].y), ymax = std::max(ymax, pts[i].y);
      xmin = std::min(xmin, pts[i].x), xmax = std::max(xmax, pts[i].x);
    }
    const int kind = s.kind == SegmentKind::quad ? 1 : s.kind == SegmentKind::cubic ? 2 : 0;
    static constexpr double kWeights[3][3] = {{1, 1, 3}, {2, 3, 9}, {3, 5, 18}};
    double w;
    if (inside) {
      w = kWeights[kind][0];
    } else {
      if (ymax <= clip.y0 || ymin >= clip.y1) return;
      const bool overlaps = xmax >= clip.x0 && xmin <= clip.x1;
      const bool within = xmin >= clip.x0 && xmax <= clip.x1;
      w = kWeights[kind][overlaps && !within ? 2 : 1];
    }
    total += w;
    const double first = std::max(std::floor(ymin), std::floor(clip.y0));
    const double last = std::min(std::ceil(ymax), std::ceil(clip.y1));
    if (last >= first) {
      events.emplace_back(first, w);
      events.emplace_back(last + 1, -w);
    }
  });
  double v = 2 * total * total;
  if (v > kSortThreshold && std::isfinite(v)) {
    std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    double sum = 0, running = 0, previous = 0;
    for (const auto& [row, weight] : events) {
      if (running > 0) sum += (row - previous) * 4 * running * running;
      running += weight;
      previous = row;
    }
    v = std::min(v, sum);
  }
  acc.cost += v * 0.25 + mapped_length * 4;
  acc.max_memory = std::max(acc.max_memory, memory_base + 256 * total);
}

class Estimator {
 public:
  Estimator(const SvgRenderTree& tree, std::uint32_t w, std::uint32_t h, double* budget)
      : tree_(tree), w_(w), h_(h), budget_(budget) {
    t0_ = Transform{static_cast<float>(w) / tree.width, 0, 0, static_cast<float>(h) / tree.height, 0, 0};
  }

  std::expected<SvgRenderCost, SvgReason> run();

 private:
  // ok, a reason, or over budget (true in `over_`).
  SvgReason group(const RenderGroup& g, const Item& item);
  SvgReason path(const RenderPath& p, const ClipRect& clip);
  SvgReason clip_path(const RenderClip& c, const RenderGroup& g, const ClipRect& layer, double area);
  SvgReason count_node() { return ++acc_.nodes > kMaxNodes ? SvgReason::over_budget : SvgReason::ok; }

  const SvgRenderTree& tree_;
  double w_, h_;
  double* budget_;
  Transform t0_;
  Accumulator acc_;
  std::vector<Item> stack_;
  bool over_ = false;
};

SvgReason Estimator::group(const RenderGroup& g, const Item& item) {
  if (g.has_mask || g.filters != 0) return SvgReason::unsupported;
  const bool layer = g.isolate || g.opacity != 1 || g.clip || g.blend != BlendMode::normal;
  if (!layer) {
    stack_.push_back({&g, item.clip, item.layer_pixels, item.depth});
    return SvgReason::ok;
  }
  if (item.depth + 1 > kMaxLayerDepth) return SvgReason::too_many_layers;
  std::optional<ClipRect> mapped;
  if (g.has_layer_bbox) mapped = map_rect(g.layer_bbox, t0_);
  ClipRect r;
  if (mapped) {
    r.x0 = std::max(std::floor(mapped->x0) - 2, item.clip.x0 - 2 * w_);
    r.x1 = std::min(std::floor(mapped->x0) + std::ceil(mapped->x1 - mapped->x0) + 3, item.clip.x0 + 3 * w_);
    r.y0 = std::max(std::floor(mapped->y0) - 2, item.clip.y0 - 2 * h_);
    r.y1 = std::min(std::floor(mapped->y0) + std::ceil(mapped->y1 - mapped->y0) + 3, item.clip.y0 + 3 * h_);
  } else {
    r = {item.clip.x0 - 2 * w_, item.clip.y0 - 2 * h_, item.clip.x0 + 3 * w_, item.clip.y0 + 3 * h_};
  }
  const double area = std::max(0.0, r.x1 - r.x0) * std::max(0.0, r.y1 - r.y0);
  if (!(area > 0)) return SvgReason::ok;
  acc_.painted += cut_area(r, item.clip);
  if (r.x1 - r.x0 > kMaxLayerSide || r.y1 - r.y0 > kMaxLayerSide) acc_.cost = kInf;
  acc_.cost += area * (g.clip ? 3 : 1);
  const std::uint64_t pixels = sat_add(sat_mul(to_count(area), g.clip ? 2 : 1), item.layer_pixels);
  acc_.peak_layer = std::max(acc_.peak_layer, pixels);
  if (g.clip)
    if (auto code = clip_path(*g.clip, g, r, area); code != SvgReason::ok) return code;
  stack_.push_back({&g, r, pixels, item.depth + 1});
  return SvgReason::ok;
}

SvgReason Estimator::clip_path(const RenderClip& c, const RenderGroup& g, const ClipRect& layer, double area) {
  if (c.clip) return SvgReason::too_many_layers;
  const Transform mc = compose(compose(t0_, g.transform), c.transform);
  std::vector<const RenderGroup*> groups{&c.content};
  while (!groups.empty()) {
    const RenderGroup* group = groups.back();
    groups.pop_back();
    for (const auto& child : group->children) {
      if (auto code = count_node(); code != SvgReason::ok) return code;
      if (const auto* nested = std::get_if<std::unique_ptr<RenderGroup>>(&child)) {
        if ((*nested)->clip) return SvgReason::too_many_layers;
        groups.push_back(nested->get());
        continue;
      }
      const RenderPath& p = *std::get<std::unique_ptr<RenderPath>>(child);
      auto mapped = map_rect(p.bbox, mc);
      const double a = mapped ? cut_area(mapped, layer) : area;
      acc_.painted += a;
      acc_.cost += a + 128;
      coverage_cost(acc_, p.data, compose(mc, p.transform), layer, 0);
    }
  }
  return SvgReason::ok;
}

SvgReason Estimator::path(const RenderPath& p, const ClipRect& clip) {
  if (!p.visible) return SvgReason::ok;
  const Transform m = compose(t0_, p.transform);
  acc_.cost += 128;
  if (p.fill) {
    if (p.fill->paint.type == PaintType::pattern) return SvgReason::unsupported;
    const double a = cut_area(map_rect(p.bbox, t0_), clip);
    const double f = paint_factor(p.fill->paint);
    acc_.painted += f * a;
    acc_.cost += f * a;
    if (a > 0) coverage_cost(acc_, p.data, m, clip, 0);
  }
  if (!p.stroke) return SvgReason::ok;
  const RenderStroke& s = *p.stroke;
  if (s.paint.type == PaintType::pattern) return SvgReason::unsupported;
  {
    const double a = cut_area(map_rect(p.stroke_bbox, t0_), clip);
    const double f = paint_factor(s.paint);
    acc_.painted += f * a;
    acc_.cost += f * a;
  }
  double dashes = 0;
  if (s.dashes && !s.dashes->empty()) {
    double sum = 0;
    for (float d : *s.dashes) sum += d;
    if (sum > 0) {
      double moves = 0;
      for (const auto& seg : p.data.segments) moves += seg.kind == SegmentKind::move;
      const double length = control_polygon_length(p.data, Transform{});
      dashes = (2 * moves + length / sum) * std::floor(static_cast<double>(s.dashes->size()) / 2);
    }
  }
  acc_.cost += 128 * dashes;
  const double dash_memory = 48 * dashes;
  double scale = std::max(std::hypot(m.sx, m.kx), std::hypot(m.ky, m.sy));
  if (!std::isfinite(scale) || !(scale > 0)) scale = 1;
  const double t = 0.25 / scale, half = s.width * 0.5;
  double moves = 0, edges = 0, curves = 0, legs = 0, extent = 0;
  Pt current{0, 0};
  for (const auto& seg : p.data.segments) {
    if (seg.kind == SegmentKind::move) {
      ++moves;
      current = {seg.x[0], seg.y[0]};
      continue;
    }
    ++edges;
    if (seg.kind == SegmentKind::quad || seg.kind == SegmentKind::cubic) {
      ++curves;
      Pt prev = current;
      extent = std::max(extent, std::fabs(prev.x) + std::fabs(prev.y));
      for (int i = 0; i < seg.points(); ++i) {
        const Pt q{seg.x[i], seg.y[i]};
        legs += point_distance(prev, q);
        extent = std::max(extent, std::fabs(q.x) + std::fabs(q.y));
        prev = q;
      }
    }
    if (seg.kind != SegmentKind::close) current = {seg.x[seg.points() - 1], seg.y[seg.points() - 1]};
  }
  const double big_ratio = (extent + half) / t;
  const bool big = !(big_ratio <= kMaxBigCoordinate);
  auto fast_length = [](double x, double y) {
    x = std::fabs(x), y = std::fabs(y);
    return std::max(x, y) + 0.5 * std::min(x, y);
  };
  const double sw = s.width;
  if (p.anti_alias && fast_length(m.sx * sw, m.ky * sw) <= 1 && fast_length(m.kx * sw, m.sy * sw) <= 1) {
    acc_.cost += 16 * control_polygon_length(p.data, m);
    acc_.max_memory = std::max(acc_.max_memory, dash_memory);
    if (dashes > 0 && big) over_ = true;
    return SvgReason::ok;
  }
  const double j = (s.join == LineJoin::round || s.join == LineJoin::bevel)
                       ? std::sqrt(2.0)
                       : std::max<double>(s.miter_limit, std::sqrt(2.0));
  const double sc = std::max(std::fabs(m.sx) + std::fabs(m.kx), std::fabs(m.ky) + std::fabs(m.sy));
  if (!(sc * half * j + 1 <= kMaxDeviceStrokeReach)) return SvgReason::too_costly;
  const double n = std::min(std::sqrt(half / t) + 1, 32.0);
  const double e2 = edges + dashes, m2 = moves + dashes, c2 = curves > 0 ? curves + dashes : 0;
  const double size = (2 * n + 4) * e2 + 16 + 4 * n * m2 + (4 * n + 64) * c2 + legs / t;
  const double memory = 48 * size + dash_memory;
  if (big || memory > kMaxPathMemory) {
    over_ = true;
    return SvgReason::ok;
  }
  if (!budget_) {
    acc_.cost += 8 * size;
    acc_.max_memory = std::max(acc_.max_memory, memory);
    return SvgReason::ok;
  }
  if (size > *budget_ || acc_.cost > static_cast<double>(kSvgCostLimit)) {
    over_ = true;
    return SvgReason::ok;
  }
  auto outline = stroke_svg_path(p.data, s, scale);
  if (!outline) return SvgReason::ok;
  const double commands = static_cast<double>(outline->commands);
  *budget_ -= commands;
  acc_.cost += 8 * commands;
  coverage_cost(acc_, outline->path, m, clip, dash_memory + 48 * commands);
  return SvgReason::ok;
}

std::expected<SvgRenderCost, SvgReason> Estimator::run() {
  const SvgRenderCost over{sat_mul(static_cast<std::uint64_t>(w_), static_cast<std::uint64_t>(h_)), kU64Max};
  stack_.push_back({&tree_.root, {0, 0, w_, h_}, 0, 0});
  while (!stack_.empty()) {
    const Item item = stack_.back();
    stack_.pop_back();
    for (const auto& child : item.group->children) {
      if (auto code = count_node(); code != SvgReason::ok) return std::unexpected(code);
      SvgReason code;
      if (const auto* g = std::get_if<std::unique_ptr<RenderGroup>>(&child))
        code = group(**g, item);
      else
        code = path(*std::get<std::unique_ptr<RenderPath>>(child), item.clip);
      if (code != SvgReason::ok) return std::unexpected(code);
      if (over_ || acc_.cost > static_cast<double>(kSvgCostLimit)) return over;
    }
  }
  const double canvas = w_ * h_;
  if (acc_.painted > 64 * canvas) return std::unexpected(SvgReason::too_costly);
  SvgRenderCost result;
  result.pixels = sat_add(sat_mul(static_cast<std::uint64_t>(w_), static_cast<std::uint64_t>(h_)), acc_.peak_layer);
  if (acc_.max_memory > kMaxPathMemory)
    result.cost = kU64Max;
  else
    result.cost = std::isfinite(acc_.cost) ? to_count(acc_.cost) : kU64Max;
  return result;
}

}  // namespace

double control_polygon_length(const PathData& data, const Transform& m) {
  double total = 0;
  Pt current{0, 0}, start{0, 0};
  for (const auto& s : data.segments) {
    if (s.kind == SegmentKind::move) {
      current = start = apply(m, s.x[0], s.y[0]);
    } else if (s.kind == SegmentKind::close) {
      total += point_distance(current, start);
      current = start;
    } else {
      for (int i = 0; i < s.points(); ++i) {
        const Pt q = apply(m, s.x[i], s.y[i]);
        total += point_distance(current, q);
        current = q;
      }
    }
  }
  return total;
}

std::vector<Segment> closing_segments(const PathData& data) {
  std::vector<Segment> out;
  out.reserve(data.segments.size() + 1);
  for_each_closing_segment(data, [&](const Segment& s) { out.push_back(s); });
  return out;
}

std::expected<SvgRenderCost, SvgReason> estimate_svg_render_cost(const SvgRenderTree& tree, std::uint32_t width,
                                                                 std::uint32_t height, double* stroke_budget) {
  return Estimator(tree, width, height, stroke_budget).run();
}

}  // namespace velmora::raster::svg
