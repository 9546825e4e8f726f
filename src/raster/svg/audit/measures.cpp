#include "raster/svg/audit/measures.hpp"

#include <algorithm>
#include <cmath>

#include "raster/svg/value/values.hpp"

namespace velmora::raster::svg {

namespace {

double norm(double x, double y) { return std::fabs(x) + std::fabs(y); }
double dist(double x0, double y0, double x1, double y1) { return std::hypot(x1 - x0, y1 - y0); }
// max() that keeps the earlier value when the comparison fails.
double keep_max(double a, double b) { return b > a ? b : a; }

// Pieces of an arc or ellipse quarter set: grows with the sixth root of its size.
std::optional<double> piece_count(double size, double f) {
  const double n = std::ceil(std::max(std::pow(size * 1.1163 / 0.1, 1.0 / 6), 3.999999) * f * 1.0000001);
  if (n > 64) return std::nullopt;
  return n;
}

std::expected<double, SvgReason> length_in_pixels(const Length& len) {
  auto factor = svg_unit_factor(static_cast<std::uint8_t>(len.unit));
  if (!factor) return std::unexpected(SvgReason::over_budget);
  return len.number * *factor;
}

}  // namespace

std::optional<double> svg_unit_factor(std::uint8_t unit) {
  switch (static_cast<LengthUnit>(unit)) {
    case LengthUnit::none:
    case LengthUnit::px:
      return 1.0;
    case LengthUnit::in:
      return 96.0;
    case LengthUnit::cm:
      return 37.79527559055118;
    case LengthUnit::mm:
      return 3.7795275590551185;
    case LengthUnit::pt:
      return 1.3333333333333333;
    case LengthUnit::pc:
      return 16.0;
    default:
      return std::nullopt;
  }
}

bool SvgPathMeasurer::add(const PathSegment& seg) {
  if (over_) return false;
  SvgPathMeasure& m = m_;
  double &cx = cx_, &cy = cy_;
  const auto& v = seg.v;
  const char cmd = seg.command;
  const double ox = seg.relative ? cx : 0, oy = seg.relative ? cy : 0;
  if (was_close_ && cmd != 'M') m.subpaths += 1;
  bool cubic = false, quad = false, close = false;
  auto curve = [&](double p1x, double p1y, double p2x, double p2y, double ex, double ey) {
    m.length += dist(cx, cy, p1x, p1y) + dist(p1x, p1y, p2x, p2y) + dist(p2x, p2y, ex, ey);
    m.extent = std::max({m.extent, norm(cx, cy), norm(p1x, p1y), norm(p2x, p2y), norm(ex, ey)});
    m.segments += 1;
    m.curves += 1;
    lx_ = p2x, ly_ = p2y;
    cx = ex, cy = ey;
    cubic = true;
  };
  auto quadratic = [&](double p1x, double p1y, double ex, double ey) {
    m.length += dist(cx, cy, p1x, p1y) + dist(p1x, p1y, ex, ey);
    m.extent = std::max({m.extent, norm(cx, cy), norm(p1x, p1y), norm(ex, ey)});
    m.segments += 1;
    m.curves += 1;
    lx_ = p1x, ly_ = p1y;
    cx = ex, cy = ey;
    quad = true;
  };
  switch (cmd) {
    case 'M':
      cx = sx_ = v[0] + ox, cy = sy_ = v[1] + oy;
      m.subpaths += 1;
      break;
    case 'L':
      cx = v[0] + ox, cy = v[1] + oy, m.segments += 1;
      break;
    case 'H':
      cx = v[0] + ox, m.segments += 1;
      break;
    case 'V':
      cy = v[0] + oy, m.segments += 1;
      break;
    case 'Z':
      cx = sx_, cy = sy_, m.segments += 1, close = true;
      break;
    case 'C':
      curve(v[0] + ox, v[1] + oy, v[2] + ox, v[3] + oy, v[4] + ox, v[5] + oy);
      break;
    case 'S': {
      const double p1x = was_cubic_ ? 2 * cx - lx_ : cx, p1y = was_cubic_ ? 2 * cy - ly_ : cy;
      curve(p1x, p1y, v[0] + ox, v[1] + oy, v[2] + ox, v[3] + oy);
      break;
    }
    case 'Q':
      quadratic(v[0] + ox, v[1] + oy, v[2] + ox, v[3] + oy);
      break;
    case 'T': {
      const double p1x = was_quad_ ? 2 * cx - lx_ : cx, p1y = was_quad_ ? 2 * cy - ly_ : cy;
      quadratic(p1x, p1y, v[0] + ox, v[1] + oy);
      break;
    }
    case 'A': {
      const double ex = v[5] + ox, ey = v[6] + oy;
      const double rx = std::fabs(v[0]), ry = std::fabs(v[1]);
      if (rx <= 0.00001 || ry <= 0.00001) {
        cx = ex, cy = ey, m.segments += 1;
        break;
      }
      const double r1 = std::min(rx, ry), r2 = std::max(rx, ry);
      const double d = dist(cx, cy, ex, ey), f = v[3] != 0 ? 1 : 0.5;
      const double e = std::max((d * 0.5 + q_) / r1, 1.0) * r2;
      std::optional<double> n;
      if (std::isfinite(e)) n = piece_count(e, f);
      if (!n) {
        over_ = true;
        return false;
      }
      m.extent = std::max(m.extent, 2 * e + norm((cx + ex) * 0.5, (cy + ey) * 0.5) + q_);
      q_ += (norm(ex, ey) + e + norm(cx, cy)) * 0.000001;
      m.segments += *n, m.curves += *n, m.arc_segments += *n, m.length += 8 * e;
      cx = ex, cy = ey;
      break;
    }
    default:
      break;
  }
  was_cubic_ = cubic, was_quad_ = quad, was_close_ = close;
  return true;
}

std::expected<SvgPathMeasure, SvgReason> SvgPathMeasurer::finish() const {
  if (over_) return std::unexpected(SvgReason::over_budget);
  SvgPathMeasure m = m_;
  m.extent += q_;
  if (!std::isfinite(m.extent) || !std::isfinite(m.length)) return std::unexpected(SvgReason::over_budget);
  return m;
}

std::expected<SvgPathMeasure, SvgReason> measure_svg_path_data(std::string_view text) {
  SvgPathMeasurer measurer;
  PathReader reader(text);
  PathSegment seg;
  while (reader.read(seg) && measurer.add(seg)) {
  }
  return measurer.finish();
}

const std::expected<SvgPathMeasure, SvgReason>* SvgKnownPathMeasures::take(std::string_view value) {
  if (next_ >= paths_.size()) return nullptr;
  const SvgWrittenPath& p = paths_[next_];
  if (p.offset > text_.size() || text_.substr(p.offset, p.bytes) != value) {
    next_ = paths_.size();
    return nullptr;
  }
  ++next_;
  return &p.measure;
}

SvgReason estimate_svg_ellipse_cost(SvgPathMeasure& m, double a, double b, double c) {
  const double r = b > a ? b : a;
  const double t = 3 * r;
  if (!std::isfinite(t)) return SvgReason::over_budget;
  auto n = piece_count(t, 0.5);
  if (!n) return SvgReason::over_budget;
  m.segments += 4 * *n + 1;
  m.subpaths = std::max(m.subpaths, 1.0);
  m.curves += 4 * *n;
  m.length += 8 * r;
  m.extent = keep_max(m.extent, c + 2 * r);
  m.arc_segments += 4 * *n;
  return SvgReason::ok;
}

std::expected<std::optional<double>, SvgReason> read_svg_attribute_length(const XmlDocument& doc, std::uint32_t element,
                                                                          std::string_view local) {
  std::optional<double> best;
  for (auto* a = doc.attributes_begin(element); a != doc.attributes_end(element); ++a) {
    if (a->local != local || !plain_or_svg(doc, a->ns)) continue;
    auto len = parse_svg_length(a->value);
    if (!len) continue;
    auto px = length_in_pixels(*len);
    if (!px) return std::unexpected(px.error());
    best = best ? keep_max(*best, *px) : *px;
  }
  return best;
}

std::expected<double, SvgReason> sum_svg_rect_extent(const XmlDocument& doc, std::uint32_t element) {
  double sum = 0;
  for (std::string_view name : {"x", "y", "width", "height"}) {
    auto v = read_svg_attribute_length(doc, element, name);
    if (!v) return std::unexpected(v.error());
    if (*v) sum += std::fabs(**v);
  }
  return sum;
}

std::expected<double, SvgReason> read_svg_stroke_width(std::string_view value) {
  auto len = parse_svg_length(value);
  if (!len) return 0.0;
  return length_in_pixels(*len);
}

std::expected<std::uint64_t, SvgReason> measure_svg_dash_list(std::string_view value) {
  std::size_t p = 0;
  while (p < value.size()) {
    auto len = read_svg_length(value.substr(p));
    if (!len) break;
    if (len->first.unit == LengthUnit::em || len->first.unit == LengthUnit::ex)
      return std::unexpected(SvgReason::over_budget);
    p += len->second;
    auto wsp = [&] {
      while (p < value.size() && (value[p] == ' ' || value[p] == '\t' || value[p] == '\n' || value[p] == '\r')) ++p;
    };
    wsp();
    if (p < value.size() && value[p] == ',') ++p, wsp();
  }
  return value.size();
}

std::expected<SvgPathMeasure, SvgReason> measure_svg_element_outline(const XmlDocument& doc, std::uint32_t element,
                                                                     SvgKnownPathMeasures* known) {
  SvgPathMeasure m;
  std::string_view name = doc.node(element).name;
  auto radii = [&]() -> std::expected<std::pair<double, double>, SvgReason> {
    auto rx = read_svg_attribute_length(doc, element, "rx");
    if (!rx) return std::unexpected(rx.error());
    auto ry = read_svg_attribute_length(doc, element, "ry");
    if (!ry) return std::unexpected(ry.error());
    std::optional<double> x = *rx, y = *ry;
    if (x && std::signbit(*x)) x.reset();
    if (y && std::signbit(*y)) y.reset();
    if (!x) x = y;
    if (!y) y = x;
    return std::pair{x.value_or(0), y.value_or(0)};
  };
  auto center_extent = [&]() -> std::expected<double, SvgReason> {
    double c = 0;
    for (std::string_view n : {"cx", "cy"}) {
      auto v = read_svg_attribute_length(doc, element, n);
      if (!v) return std::unexpected(v.error());
      if (*v) c += std::fabs(**v);
    }
    return c;
  };
  if (name == "path") {
    bool first = true;
    for (auto* a = doc.attributes_begin(element); a != doc.attributes_end(element); ++a) {
      if (a->local != "d" || !plain_or_svg(doc, a->ns)) continue;
      const auto* taken = known ? known->take(a->value) : nullptr;
      const auto pm = taken ? *taken : measure_svg_path_data(a->value);
      if (!pm) return pm;
      m.segments += pm->segments, m.subpaths += pm->subpaths, m.curves += pm->curves;
      m.length += pm->length, m.arc_segments += pm->arc_segments;
      m.extent = first ? pm->extent : std::max(m.extent, pm->extent);
      first = false;
    }
  } else if (name == "rect") {
    auto r = radii();
    if (!r) return std::unexpected(r.error());
    m.segments = 5, m.subpaths = 1;
    if (r->first > 0 || r->second > 0) {
      auto c = sum_svg_rect_extent(doc, element);
      if (!c) return std::unexpected(c.error());
      const double mm = std::max(r->first, r->second);
      if (auto code = estimate_svg_ellipse_cost(m, mm, mm, *c); code != SvgReason::ok) return std::unexpected(code);
    }
  } else if (name == "circle") {
    auto r = read_svg_attribute_length(doc, element, "r");
    if (!r) return std::unexpected(r.error());
    if (*r && **r > 0) {
      auto c = center_extent();
      if (!c) return std::unexpected(c.error());
      if (auto code = estimate_svg_ellipse_cost(m, **r, **r, *c); code != SvgReason::ok) return std::unexpected(code);
    }
  } else if (name == "ellipse") {
    auto r = radii();
    if (!r) return std::unexpected(r.error());
    if (r->first > 0 && r->second > 0) {
      auto c = center_extent();
      if (!c) return std::unexpected(c.error());
      if (auto code = estimate_svg_ellipse_cost(m, r->first, r->second, *c); code != SvgReason::ok)
        return std::unexpected(code);
    }
  } else if (name == "line") {
    m.segments = 1, m.subpaths = 1;
  } else if (name == "polygon" || name == "polyline") {
    double p = 0;
    for (auto* a = doc.attributes_begin(element); a != doc.attributes_end(element); ++a)
      if (a->local == "points" && plain_or_svg(doc, a->ns)) p += static_cast<double>(a->value.size());
    m.segments = p * 0.5 + 1, m.subpaths = 1;
  }
  return m;
}

}  // namespace velmora::raster::svg
