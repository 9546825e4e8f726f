#include "raster/svg/render/stroke.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace velmora::raster::svg {

namespace {

constexpr int kMaxCurvePieces = 256;

struct P {
  double x, y;
};
P operator+(P a, P b) { return {a.x + b.x, a.y + b.y}; }
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
P operator*(P a, double k) { return {a.x * k, a.y * k}; }
double len(P a) { return std::hypot(a.x, a.y); }

struct Polyline {
  std::vector<P> points;
  bool closed = false;
};

std::vector<Polyline> flatten(const PathData& data, double tolerance) {
  std::vector<Polyline> out;
  P current{0, 0}, start{0, 0};
  auto add = [&](P p) {
    if (out.empty()) out.push_back({{current}, false});
    out.back().points.push_back(p);
    current = p;
  };
  for (const auto& s : data.segments) {
    switch (s.kind) {
      case SegmentKind::move:
        current = start = {s.x[0], s.y[0]};
        out.push_back({{current}, false});
        break;
      case SegmentKind::line:
        add({s.x[0], s.y[0]});
        break;
      case SegmentKind::quad:
      case SegmentKind::cubic: {
        const int k = s.points();
        P c[4] = {current, {s.x[0], s.y[0]}, {s.x[1], s.y[1]}, {s.x[2], s.y[2]}};
        // Pieces by the second differences of the control points (Wang's
        // bound): within the tolerance of the curve.
        double dd = 0;
        for (int i = 0; i + 2 <= k; ++i) dd = std::max(dd, len(c[i] - c[i + 1] * 2 + c[i + 2]));
        const double factor = k == 2 ? 0.25 : 0.75;
        const double pieces = std::ceil(std::sqrt(factor * dd / std::max(tolerance, 1e-9)));
        int n = std::isfinite(pieces) ? static_cast<int>(std::min(pieces, 1e6)) : kMaxCurvePieces;
        n = std::clamp(n, 1, kMaxCurvePieces);
        for (int i = 1; i <= n; ++i) {
          const double t = static_cast<double>(i) / n, u = 1 - t;
          P p = k == 2 ? c[0] * (u * u) + c[1] * (2 * u * t) + c[2] * (t * t)
                       : c[0] * (u * u * u) + c[1] * (3 * u * u * t) + c[2] * (3 * u * t * t) + c[3] * (t * t * t);
          add(p);
        }
        break;
      }
      case SegmentKind::close:
        if (!out.empty()) out.back().closed = true;
        current = start;
        out.push_back({{current}, false});
        break;
    }
  }
  // Drop repeated points; keep polylines with a segment.
  std::vector<Polyline> kept;
  for (auto& pl : out) {
    Polyline clean{{}, pl.closed};
    for (P p : pl.points)
      if (clean.points.empty() || len(p - clean.points.back()) > 0) clean.points.push_back(p);
    if (clean.closed && clean.points.size() > 1 && len(clean.points.front() - clean.points.back()) == 0)
      clean.points.pop_back();
    if (clean.points.size() >= 2) kept.push_back(std::move(clean));
  }
  return kept;
}

std::vector<Polyline> dash(const std::vector<Polyline>& lines, const std::vector<float>& pattern, double offset) {
  double total = 0;
  for (float d : pattern) total += d;
  std::vector<Polyline> out;
  if (!(total > 0) || !std::isfinite(total)) return lines;
  for (const auto& pl : lines) {
    // Position in the pattern at the start of each subpath.
    double phase = std::fmod(offset, total);
    if (phase < 0) phase += total;
    std::size_t index = 0;
    while (phase >= pattern[index]) {
      phase -= pattern[index];
      index = (index + 1) % pattern.size();
    }
    double left = pattern[index] - phase;
    bool on = index % 2 == 0;
    Polyline piece;
    if (on) piece.points.push_back(pl.points[0]);
    const std::size_t n = pl.points.size() + (pl.closed ? 1 : 0);
    std::size_t guard = 0;
    for (std::size_t i = 1; i < n; ++i) {
      P a = pl.points[i - 1], b = pl.points[i % pl.points.size()];
      double seg = len(b - a);
      while (seg > left) {
        if (++guard > 1000000) return out;
        const P cut = a + (b - a) * (left / seg);
        if (on) {
          piece.points.push_back(cut);
          out.push_back(std::move(piece));
          piece = {};
        } else {
          piece.points.push_back(cut);
        }
        seg -= left;
        a = cut;
        index = (index + 1) % pattern.size();
        left = pattern[index];
        on = !on;
      }
      left -= seg;
      if (on) piece.points.push_back(b);
    }
    if (on && piece.points.size() >= 2) out.push_back(std::move(piece));
  }
  std::erase_if(out, [](const Polyline& p) { return p.points.size() < 2; });
  return out;
}

// Outlines each polyline as one contour (open: one side forward, the end
// cap, the other side back, the start cap) or two rings (closed). Outer
// corners get the join; inner corners pass through the corner itself, so
// every part of the outline winds the same way and the non-zero rule fills
// exactly the stroke.
class Outliner {
 public:
  Outliner(double half, double tolerance, const RenderStroke& s) : h_(half), tol_(tolerance), s_(s) {}

  void polyline(const Polyline& pl) {
    const std::size_t n = pl.points.size();
    std::vector<P> left, right;
    side(pl, 1, left);
    side(pl, -1, right);
    if (pl.closed) {
      contour(left);
      std::reverse(right.begin(), right.end());
      contour(right);
      return;
    }
    std::vector<P> ring = std::move(left);
    cap(pl.points[n - 2], pl.points[n - 1], ring);
    ring.insert(ring.end(), right.rbegin(), right.rend());
    cap(pl.points[1], pl.points[0], ring);
    contour(ring);
  }

  StrokeOutline take() { return std::move(out_); }

 private:
  P normal(P d) const {
    const double l = len(d);
    return {-d.y / l * h_, d.x / l * h_};
  }
  void contour(const std::vector<P>& pts) {
    if (pts.size() < 3) return;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      Segment seg{i == 0 ? SegmentKind::move : SegmentKind::line};
      seg.x[0] = static_cast<float>(pts[i].x), seg.y[0] = static_cast<float>(pts[i].y);
      out_.path.segments.push_back(seg);
    }
    out_.path.segments.push_back(Segment{SegmentKind::close});
    out_.commands += pts.size() + 1;
  }
  // Points of an arc around `c` of radius h from angle a0 sweeping `sweep`,
  // both ends excluded.
  void arc(P c, double a0, double sweep, std::vector<P>& out) const {
    const double step = 2 * std::acos(std::clamp(1 - tol_ / h_, -1.0, 1.0));
    int n = static_cast<int>(std::ceil(std::fabs(sweep) / std::max(step, 1e-3)));
    n = std::clamp(n, 1, 64);
    for (int i = 1; i < n; ++i) {
      const double a = a0 + sweep * i / n;
      out.push_back({c.x + h_ * std::cos(a), c.y + h_ * std::sin(a)});
    }
  }
  // The offset points of one side (s = 1 or -1), walking forward.
  void side(const Polyline& pl, double s, std::vector<P>& out) const {
    const std::size_t n = pl.points.size();
    const std::size_t segments = pl.closed ? n : n - 1;
    auto at = [&](std::size_t i) { return pl.points[i % n]; };
    if (!pl.closed) out.push_back(at(0) + normal(at(1) - at(0)) * s);
    for (std::size_t v = pl.closed ? 0 : 1; v < (pl.closed ? n : n - 1); ++v) {
      const P prev = at(v + n - 1), p = at(v), next = at(v + 1);
      const P d0 = p - prev, d1 = next - p;
      const P o0 = normal(d0) * s, o1 = normal(d1) * s;
      const double cross = d0.x * d1.y - d0.y * d1.x, dot = d0.x * d1.x + d0.y * d1.y;
      if (cross == 0 && dot > 0) {
        out.push_back(p + o0);
        continue;
      }
      const bool outer = cross == 0 ? s > 0 : s * cross < 0;
      if (!outer) {
        out.push_back(p + o0);
        out.push_back(p);
        out.push_back(p + o1);
        continue;
      }
      if (s_.join == LineJoin::miter || s_.join == LineJoin::miter_clip) {
        const double cos_turn = dot / (len(d0) * len(d1));
        const double ratio = std::sqrt(std::max(0.0, (1 + cos_turn) / 2));
        if (ratio > 0 && 1 / ratio <= s_.miter_limit) {
          const P mid = (o0 + o1) * 0.5;
          const double ml = len(mid);
          if (ml > 0) {
            out.push_back(p + mid * (h_ * h_ / (ml * ml)));
            continue;
          }
        }
      }
      out.push_back(p + o0);
      if (s_.join == LineJoin::round) {
        const double a0 = std::atan2(o0.y, o0.x);
        double sweep = std::atan2(o1.y, o1.x) - a0;
        while (sweep > std::numbers::pi) sweep -= 2 * std::numbers::pi;
        while (sweep < -std::numbers::pi) sweep += 2 * std::numbers::pi;
        if (cross == 0)
          sweep = (o0.x * d0.y - o0.y * d0.x) > 0 ? std::numbers::pi : -std::numbers::pi;  // a U-turn bulges forward
        arc(p, a0, sweep, out);
      }
      out.push_back(p + o1);
    }
    if (!pl.closed) out.push_back(at(n - 1) + normal(at(n - 1) - at(n - 2)) * s);
    (void)segments;
  }
  // The cap at `end` of a segment coming from `from`: from the left offset
  // round to the right offset.
  void cap(P from, P end, std::vector<P>& out) const {
    if (s_.cap == LineCap::butt) return;
    const P d = end - from;
    const P u = d * (h_ / len(d));
    const P nn = normal(d);
    if (s_.cap == LineCap::square) {
      out.push_back(end + nn + u);
      out.push_back(end - nn + u);
      return;
    }
    // From the left normal through the direction of travel.
    const double sweep = (nn.x * u.y - nn.y * u.x) > 0 ? std::numbers::pi : -std::numbers::pi;
    arc(end, std::atan2(nn.y, nn.x), sweep, out);
  }

  double h_, tol_;
  const RenderStroke& s_;
  StrokeOutline out_;
};

}  // namespace

std::optional<StrokeOutline> stroke_svg_path(const PathData& data, const RenderStroke& stroke, double res_scale) {
  const double half = stroke.width * 0.5;
  if (!(half > 0) || !std::isfinite(half)) return std::nullopt;
  const double tolerance = 0.25 / (res_scale > 0 && std::isfinite(res_scale) ? res_scale : 1);
  auto lines = flatten(data, tolerance);
  if (stroke.dashes && !stroke.dashes->empty()) lines = dash(lines, *stroke.dashes, stroke.dash_offset);
  if (lines.empty()) return std::nullopt;
  Outliner outliner(half, tolerance, stroke);
  for (const auto& pl : lines) outliner.polyline(pl);
  auto out = outliner.take();
  if (out.commands == 0) return std::nullopt;
  return out;
}

}  // namespace velmora::raster::svg
