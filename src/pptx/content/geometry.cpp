// Preset geometry names, adjust guides evaluated with the DrawingML formula
// language, and custom geometry paths with arcs turned into cubic pieces.
#include <cmath>
#include <map>
#include <numbers>

#include "pptx/content/readers.hpp"

namespace velmora::pptx::content {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kHalfPi = std::numbers::pi / 2.0;
constexpr double kTwoPi = std::numbers::pi * 2.0;

// A guide's value and how it scales with the shape size (0 for plain numbers
// and angles, 1 for lengths).
struct Guide {
  double value = 0;
  double power = 0;
};

using GuideTable = std::map<std::string, Guide, std::less<>>;

GuideTable seed_guides(ShapeSize size) {
  const double w = size.width, h = size.height;
  const double ss = h < w ? h : w;
  const double ls = h < w ? w : h;
  GuideTable g;
  auto len = [&](std::string name, double v) { g[std::move(name)] = Guide{v, 1}; };
  len("w", w);
  len("h", h);
  len("ss", ss);
  len("ls", ls);
  len("hc", w * 0.5);
  len("vc", h * 0.5);
  len("l", 0);
  len("t", 0);
  len("r", w);
  len("b", h);
  for (int d : {2, 3, 4, 5, 6, 8, 10, 12, 32}) len("wd" + std::to_string(d), w / d);
  for (int d : {2, 3, 4, 5, 6, 8}) len("hd" + std::to_string(d), h / d);
  for (int d : {2, 4, 6, 8, 16, 32}) len("ssd" + std::to_string(d), ss / d);
  const std::pair<const char*, double> angles[] = {{"cd2", 10800000},  {"cd4", 5400000},  {"cd8", 2700000},
                                                   {"3cd4", 16200000}, {"3cd8", 8100000}, {"5cd8", 13500000},
                                                   {"7cd8", 18900000}};
  for (const auto& [name, v] : angles) g[name] = Guide{v, 0};
  return g;
}

// Decodes one UTF-8 code point at `i`; invalid bytes come back as themselves.
char32_t decode_at(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  auto cont = [&](std::size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
  if (b0 >= 0xC0 && b0 < 0xE0 && cont(1)) {
    char32_t c = ((b0 & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
    i += 2;
    return c;
  }
  if (b0 >= 0xE0 && b0 < 0xF0 && cont(1) && cont(2)) {
    char32_t c = ((b0 & 0x0F) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) |
                 (static_cast<unsigned char>(s[i + 2]) & 0x3F);
    i += 3;
    return c;
  }
  i += 1;
  return b0;
}

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::vector<std::string_view> split_tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0, start = 0;
  bool in_token = false;
  while (i < text.size()) {
    const std::size_t at = i;
    const char32_t c = decode_at(text, i);
    if (is_unicode_white_space(c)) {
      if (in_token) tokens.push_back(text.substr(start, at - start));
      in_token = false;
    } else if (!in_token) {
      in_token = true;
      start = at;
    }
  }
  if (in_token) tokens.push_back(text.substr(start));
  return tokens;
}

double first_non_zero(std::initializer_list<double> powers) {
  for (double p : powers)
    if (p != 0) return p;
  return 0;
}

std::optional<Guide> evaluate(std::string_view op, const std::vector<Guide>& a) {
  const std::size_t n = a.size();
  auto need = [&](std::size_t k) { return n == k; };
  if (op == "*/" && need(3)) {
    if (a[2].value == 0) return std::nullopt;
    return Guide{a[0].value * a[1].value / a[2].value, a[0].power + a[1].power - a[2].power};
  }
  if (op == "+-" && need(3))
    return Guide{a[0].value + a[1].value - a[2].value, first_non_zero({a[0].power, a[1].power, a[2].power})};
  if (op == "+/" && need(3)) {
    if (a[2].value == 0) return std::nullopt;
    return Guide{(a[0].value + a[1].value) / a[2].value, first_non_zero({a[0].power, a[1].power}) - a[2].power};
  }
  if (op == "?:" && need(3)) return a[0].value > 0 ? a[1] : a[2];
  if (op == "val" && need(1)) return a[0];
  if (op == "abs" && need(1)) return Guide{std::fabs(a[0].value), a[0].power};
  if (op == "sqrt" && need(1)) {
    if (!(a[0].value >= 0)) return std::nullopt;
    return Guide{std::sqrt(a[0].value), a[0].power * 0.5};
  }
  if (op == "at2" && need(2)) return Guide{std::atan2(a[1].value, a[0].value) * kDegreesPerRadian * 60000.0, 0};
  const auto radians = [](double angle) { return angle / 60000.0 * kRadiansPerDegree; };
  if (op == "cos" && need(2)) return Guide{a[0].value * std::cos(radians(a[1].value)), a[0].power};
  if (op == "sin" && need(2)) return Guide{a[0].value * std::sin(radians(a[1].value)), a[0].power};
  if (op == "tan" && need(2)) return Guide{a[0].value * std::tan(radians(a[1].value)), a[0].power};
  if (op == "cat2" && need(3)) return Guide{a[0].value * std::cos(std::atan2(a[2].value, a[1].value)), a[0].power};
  if (op == "sat2" && need(3)) return Guide{a[0].value * std::sin(std::atan2(a[2].value, a[1].value)), a[0].power};
  if (op == "max" && need(2)) return a[1].value > a[0].value ? a[1] : a[0];
  if (op == "min" && need(2)) return a[1].value < a[0].value ? a[1] : a[0];
  if (op == "mod" && need(3)) {
    const double x = a[0].value, y = a[1].value, z = a[2].value;
    return Guide{std::sqrt(x * x + y * y + z * z), first_non_zero({a[0].power, a[1].power, a[2].power})};
  }
  if (op == "pin" && need(3)) {
    if (a[1].value < a[0].value) return a[0];
    if (a[1].value > a[2].value) return a[2];
    return a[1];
  }
  return std::nullopt;
}

// ---- custom paths ----

struct Point {
  double x = 0;
  double y = 0;
};

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

struct PathReader {
  std::size_t budget = kPathCommandBudget;

  // The parameter of the ellipse point at visual angle theta, in theta's turn.
  static double parametric(double theta, double wr, double hr) {
    double t = std::atan2(std::sin(theta) * wr, std::cos(theta) * hr);
    if (t < 0) t += kTwoPi;
    return t + kTwoPi * std::floor(theta / kTwoPi);
  }

  // Appends the cubic pieces of one arc; false on any failure.
  bool arc(const xml::XmlElement& e, double width, double height, std::size_t left_before, Point& current,
           std::vector<model::GeometryPathCommand>& out) {
    auto wr = attr_finite(&e, "wR");
    auto hr = attr_finite(&e, "hR");
    auto st = attr_finite(&e, "stAng");
    auto sw = attr_finite(&e, "swAng");
    if (!wr || !hr || !st || !sw || !(*wr > 0) || !(*hr > 0)) return false;
    double start_units = std::fmod(*st, 21600000.0);
    if (start_units < 0) start_units += 21600000.0;
    const double start = start_units / 60000.0 * kRadiansPerDegree;
    const double sweep = *sw / 60000.0 * kRadiansPerDegree;
    if (std::fabs(sweep) > static_cast<double>(left_before) * kHalfPi) return false;
    if (sweep == 0) return true;
    const double t1 = parametric(start, *wr, *hr);
    const double t2 = parametric(start + sweep, *wr, *hr);
    const double pieces = std::ceil(std::fabs(t2 - t1) / kHalfPi);
    if (!(pieces >= 1) || pieces > static_cast<double>(left_before)) return false;
    const auto n = static_cast<std::size_t>(pieces);
    const double rx = *wr / width, ry = *hr / height;
    if (!std::isfinite(rx) || !std::isfinite(ry)) return false;
    const Point centre{current.x - rx * std::cos(t1), current.y - ry * std::sin(t1)};
    const double delta = (t2 - t1) / static_cast<double>(n);
    const double k = 4.0 / 3.0 * std::tan(delta / 4.0);
    Point p1 = current;
    for (std::size_t i = 0; i < n; ++i) {
      const double a1 = t1 + static_cast<double>(i) * delta;
      const double a2 = a1 + delta;
      const Point p2{centre.x + rx * std::cos(a2), centre.y + ry * std::sin(a2)};
      const Point c1{p1.x - k * rx * std::sin(a1), p1.y + k * ry * std::cos(a1)};
      const Point c2{p2.x + k * rx * std::sin(a2), p2.y - k * ry * std::cos(a2)};
      if (!finite(p2) || !finite(c1) || !finite(c2)) return false;
      out.push_back(model::PathCubic{c1.x, c1.y, c2.x, c2.y, p2.x, p2.y});
      p1 = p2;
    }
    current = p1;
    budget -= n - 1;
    return true;
  }

  // One path; false on any failure. A path without commands leaves `out`
  // untouched.
  bool path(const xml::XmlElement& e, std::optional<ShapeSize> default_size,
            std::vector<model::CustomGeometryPath>& out) {
    auto dimension = [&](std::string_view name, std::optional<double> fallback) -> std::optional<double> {
      std::optional<double> v = fallback;
      if (const xml::XmlName* text = xml::attribute(e, name)) v = parse_finite(*text);
      if (!v || !(*v > 0)) return std::nullopt;
      return v;
    };
    auto width = dimension("w", default_size ? std::optional<double>(default_size->width) : std::nullopt);
    auto height = dimension("h", default_size ? std::optional<double>(default_size->height) : std::nullopt);
    if (!width || !height) return false;

    model::CustomGeometryPath result;
    std::optional<Point> current;
    bool has_start = false;
    for (const xml::XmlNode& node : e.children) {
      const xml::XmlElement* cmd = node.element();
      if (!cmd) continue;
      if (budget == 0) return false;
      const std::size_t left_before = budget;
      Point pts[4];
      std::size_t count = 0;
      for (const xml::XmlNode& pn : cmd->children) {
        const xml::XmlElement* pt = pn.element();
        if (!pt) continue;
        if (count == 4) break;
        if (xml::local_name(pt->name) != "pt") return false;
        auto x = attr_finite(pt, "x");
        auto y = attr_finite(pt, "y");
        if (!x || !y) return false;
        const Point p{*x / *width, *y / *height};
        if (!finite(p)) return false;
        pts[count++] = p;
      }
      budget -= 1;
      const std::string_view local = xml::local_name(cmd->name);
      if (local_is(local, "moveTo") && count == 1) {
        result.commands.push_back(model::PathMove{pts[0].x, pts[0].y});
        current = pts[0];
        has_start = true;
      } else if (local_is(local, "lnTo") && count == 1 && current) {
        result.commands.push_back(model::PathLine{pts[0].x, pts[0].y});
        current = pts[0];
      } else if (local_is(local, "quadBezTo") && count == 2 && current) {
        result.commands.push_back(model::PathQuad{pts[0].x, pts[0].y, pts[1].x, pts[1].y});
        current = pts[1];
      } else if (local_is(local, "cubicBezTo") && count == 3 && current) {
        result.commands.push_back(model::PathCubic{pts[0].x, pts[0].y, pts[1].x, pts[1].y, pts[2].x, pts[2].y});
        current = pts[2];
      } else if (local_is(local, "arcTo") && count == 0 && current) {
        if (!arc(*cmd, *width, *height, left_before, *current, result.commands)) return false;
      } else if (local_is(local, "close") && count == 0 && has_start) {
        result.commands.push_back(model::PathClose{});
      } else {
        return false;
      }
    }
    const xml::XmlName* fill = xml::attribute(e, "fill");
    result.noFill = fill && *fill == "none";
    const xml::XmlName* stroke = xml::attribute(e, "stroke");
    result.noStroke = stroke && (*stroke == "false" || *stroke == "off" || *stroke == "0");
    if (!result.commands.empty()) out.push_back(std::move(result));
    return true;
  }
};

}  // namespace

std::string read_geometry(const xml::XmlElement* sp_pr) {
  if (const xml::XmlName* prst = attr(child(sp_pr, "prstGeom"), "prst")) return prst->str();
  if (child(sp_pr, "custGeom")) return "custom";
  return "rect";
}

model::AdjustValueMap read_adjust_values(const xml::XmlElement* sp_pr, std::optional<ShapeSize> size) {
  model::AdjustValueMap result;
  const xml::XmlElement* av_lst = child(child(sp_pr, "prstGeom"), "avLst");
  if (!av_lst || av_lst->children.empty()) return result;
  // The shape's built-in guides are made the first time a formula names a
  // guide (most formulas hold numbers only), beneath the guides the list has
  // defined so far.
  GuideTable table;
  bool seeded = !size;
  auto find_guide = [&](std::string_view token) {
    if (!seeded) {
      GuideTable seeds = seed_guides(*size);
      for (auto& [name, guide] : table) seeds.insert_or_assign(name, guide);
      table = std::move(seeds);
      seeded = true;
    }
    return table.find(token);
  };
  const double ss = size ? (size->height < size->width ? size->height : size->width) : 0;
  std::vector<Guide> operands;
  for (const xml::XmlNode& node : av_lst->children) {
    const xml::XmlElement* gd = node.element();
    if (!gd || xml::local_name(gd->name) != "gd") continue;
    const xml::XmlName* name = xml::attribute(*gd, "name");
    const xml::XmlName* fmla = xml::attribute(*gd, "fmla");
    if (!name || !fmla) continue;
    const std::vector<std::string_view> tokens = split_tokens(*fmla);
    if (tokens.empty()) continue;
    operands.clear();
    bool ok = true;
    for (std::size_t i = 1; i < tokens.size() && ok; ++i) {
      if (auto number = parse_finite(tokens[i])) {
        operands.push_back(Guide{*number, 0});
      } else if (auto it = find_guide(tokens[i]); it != table.end()) {
        operands.push_back(it->second);
      } else {
        ok = false;
      }
    }
    if (!ok) continue;
    auto guide = evaluate(tokens[0], operands);
    if (!guide || !std::isfinite(guide->value)) continue;
    table.insert_or_assign(name->str(), *guide);
    double adjust = 0;
    if (guide->power == 0) {
      adjust = guide->value / 100000.0;
    } else if (size) {
      adjust = guide->value / std::pow(ss, guide->power);
    } else {
      continue;
    }
    if (std::isfinite(adjust)) result.insert_or_assign(name->str(), adjust);
  }
  return result;
}

std::vector<model::CustomGeometryPath> read_custom_geometry_paths(const xml::XmlElement& cust_geom,
                                                                  std::optional<ShapeSize> default_size) {
  std::vector<model::CustomGeometryPath> paths;
  const xml::XmlElement* path_lst = xml::child_by_local_name(cust_geom, "pathLst");
  if (!path_lst) return paths;
  PathReader reader;
  for (const xml::XmlNode& node : path_lst->children) {
    const xml::XmlElement* path = node.element();
    if (!path || xml::local_name(path->name) != "path") continue;
    if (!reader.path(*path, default_size, paths)) return {};
  }
  return paths;
}

}  // namespace velmora::pptx::content
