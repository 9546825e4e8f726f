#include "raster/svg/value/values.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "raster/color.hpp"

namespace velmora::raster::svg {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
bool iequals(std::string_view a, std::string_view lower_b) {
  if (a.size() != lower_b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower_b[i]) return false;
  return true;
}
bool is_wsp(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skip_space(std::string_view s, std::size_t p) {
  while (p < s.size() && is_css_space(s[p])) ++p;
  return p;
}
// White space with at most one comma among it.
std::size_t skip_comma_space(std::string_view s, std::size_t p) {
  p = skip_space(s, p);
  if (p < s.size() && s[p] == ',') p = skip_space(s, p + 1);
  return p;
}

struct NamedColor {
  const char* name;
  std::uint32_t rgb;
};
constexpr NamedColor kNamedColors[] = {
    {"aliceblue", 0xf0f8ff},
    {"antiquewhite", 0xfaebd7},
    {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff},
    {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},
    {"black", 0x000000},
    {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff},
    {"blueviolet", 0x8a2be2},
    {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},
    {"cadetblue", 0x5f9ea0},
    {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},
    {"coral", 0xff7f50},
    {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},
    {"crimson", 0xdc143c},
    {"cyan", 0x00ffff},
    {"darkblue", 0x00008b},
    {"darkcyan", 0x008b8b},
    {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b},
    {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},
    {"darkseagreen", 0x8fbc8f},
    {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},
    {"darkslategrey", 0x2f4f4f},
    {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493},
    {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},
    {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff},
    {"gainsboro", 0xdcdcdc},
    {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},
    {"goldenrod", 0xdaa520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xadff2f},
    {"grey", 0x808080},
    {"honeydew", 0xf0fff0},
    {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},
    {"ivory", 0xfffff0},
    {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5},
    {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2},
    {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3},
    {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},
    {"lime", 0x00ff00},
    {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead},
    {"navy", 0x000080},
    {"oldlace", 0xfdf5e6},
    {"olive", 0x808000},
    {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},
    {"orangered", 0xff4500},
    {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},
    {"pink", 0xffc0cb},
    {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},
    {"purple", 0x800080},
    {"rebeccapurple", 0x663399},
    {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f},
    {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0},
    {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c},
    {"teal", 0x008080},
    {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},
    {"violet", 0xee82ee},
    {"wheat", 0xf5deb3},
    {"white", 0xffffff},
    {"whitesmoke", 0xf5f5f5},
    {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
};

std::optional<Rgba> named_color(std::string_view text) {
  if (text.size() > 20) return std::nullopt;
  char buf[21];
  for (std::size_t i = 0; i < text.size(); ++i) buf[i] = lower(text[i]);
  std::string_view key(buf, text.size());
  if (key == "transparent") return Rgba{0, 0, 0, 0};
  auto it = std::lower_bound(std::begin(kNamedColors), std::end(kNamedColors), key,
                             [](const NamedColor& c, std::string_view k) { return std::string_view(c.name) < k; });
  if (it == std::end(kNamedColors) || it->name != key) return std::nullopt;
  return Rgba{static_cast<std::uint8_t>(it->rgb >> 16), static_cast<std::uint8_t>(it->rgb >> 8),
              static_cast<std::uint8_t>(it->rgb), 255};
}

std::optional<Rgba> hex_color(std::string_view h) {
  const auto bytes = hex_color_bytes(h);
  if (!bytes) return std::nullopt;
  return Rgba{(*bytes)[0], (*bytes)[1], (*bytes)[2], (*bytes)[3]};
}

std::uint8_t unit_byte(double x) { return static_cast<std::uint8_t>(std::lround(std::clamp(x, 0.0, 1.0) * 255.0)); }

double hue_to_rgb(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

// rgb(), rgba(), hsl() and hsla(), with commas or the space and slash form.
std::optional<Rgba> function_color(std::string_view name, std::string_view args) {
  const bool hsl = name == "hsl" || name == "hsla";
  if (!hsl && name != "rgb" && name != "rgba") return std::nullopt;
  double v[4];
  bool percent[4] = {};
  int n = 0;
  std::size_t p = skip_space(args, 0);
  bool commas = false, slash = false;
  while (p < args.size()) {
    if (n == 4) return std::nullopt;
    auto num = read_svg_number(args.substr(p));
    if (!num) return std::nullopt;
    v[n] = num->first;
    p += num->second;
    if (p < args.size() && args[p] == '%') {
      percent[n] = true;
      ++p;
    } else if (hsl && n == 0 && args.substr(p, 3) == "deg") {
      p += 3;
    }
    ++n;
    p = skip_space(args, p);
    if (p >= args.size()) break;
    if (args[p] == ',') {
      if (n == 1) commas = true;
      if (!commas) return std::nullopt;
      p = skip_space(args, p + 1);
    } else if (args[p] == '/') {
      if (commas || n != 3) return std::nullopt;
      slash = true;
      p = skip_space(args, p + 1);
    } else if (commas) {
      return std::nullopt;
    }
  }
  if (n != 3 && n != 4) return std::nullopt;
  if (n == 4 && !commas && !slash) return std::nullopt;
  double alpha = n == 4 ? (percent[3] ? v[3] / 100 : v[3]) : 1.0;
  if (!hsl) {
    auto channel = [&](int i) {
      const double x = percent[i] ? v[i] * 2.55 : v[i];
      return static_cast<std::uint8_t>(std::lround(std::clamp(x, 0.0, 255.0)));
    };
    return Rgba{channel(0), channel(1), channel(2), unit_byte(alpha)};
  }
  if (!percent[1] || !percent[2]) return std::nullopt;
  double h = std::fmod(v[0], 360.0);
  if (h < 0) h += 360;
  h /= 360;
  const double s = std::clamp(v[1] / 100, 0.0, 1.0), l = std::clamp(v[2] / 100, 0.0, 1.0);
  const double q = l < 0.5 ? l * (1 + s) : l + s - l * s, pp = 2 * l - q;
  return Rgba{unit_byte(hue_to_rgb(pp, q, h + 1.0 / 3)), unit_byte(hue_to_rgb(pp, q, h)),
              unit_byte(hue_to_rgb(pp, q, h - 1.0 / 3)), unit_byte(alpha)};
}

}  // namespace

std::string_view trim_css_space(std::string_view t) {
  while (!t.empty() && is_css_space(t.front())) t.remove_prefix(1);
  while (!t.empty() && is_css_space(t.back())) t.remove_suffix(1);
  return t;
}

bool contains_ascii_nocase(std::string_view text, std::string_view needle) {
  if (needle.size() > text.size()) return false;
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && lower(text[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return true;
  }
  return false;
}

namespace {

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The run of decimal digits at `b` (eight bytes must be readable), read
// eight bytes at once: the digit count (8 when the run is longer than 7)
// and, below 8, their value and the byte after them.
[[gnu::always_inline]] inline int eight_digits(const char* b, std::uint64_t& value, char& after) {
  static_assert(std::endian::native == std::endian::little);
  std::uint64_t raw;
  std::memcpy(&raw, b, 8);
  std::uint64_t x = raw ^ 0x3030303030303030u;  // digits become 0 to 9
  // The top bit marks a byte above 9.
  const std::uint64_t above = (((x & 0x7f7f7f7f7f7f7f7fu) + 0x7676767676767676u) | x) & 0x8080808080808080u;
  const int count = above ? std::countr_zero(above) / 8 : 8;
  after = static_cast<char>(raw >> (8 * (count & 7)));
  // The digits moved to the high bytes read as an eight-digit number with
  // leading zeros: pairs, then fours, then all eight.
  x = count == 0 ? 0 : x << (8 * (8 - count));
  x = (x * 10 + (x >> 8)) & 0x00ff00ff00ff00ffu;
  x = (x * 100 + (x >> 16)) & 0x0000ffff0000ffffu;
  value = (x * 10000 + (x >> 32)) & 0xffffffffu;
  return count;
}

constexpr std::uint64_t kWholePowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// Numbers of at most seven digits before and after the point and no
// exponent, with eight bytes to read at each digit run: the position after
// the number, or npos to leave it to the general reader. One rounding, as
// there. `canonical` tells whether the digits (the sign aside) are those
// the canonical writer puts for the value: no leading zero, no "." without
// a digit on each side, no trailing zero after it, no value below 1e-5
// other than 0, and no negative zero. Fourteen digits at most always round
// trip, so such a text is the value's shortest form.
[[gnu::always_inline]] inline std::size_t read_short_number(const char* b, std::size_t n, std::size_t p, bool negative,
                                                            double& out, bool& canonical) {
  constexpr std::size_t kNone = std::string_view::npos;
  if (n - p < 8) return kNone;
  std::uint64_t whole, fraction;
  char after;
  const int digits = eight_digits(b + p, whole, after);
  if (digits == 8) return kNone;
  canonical = digits == 1 || (digits > 1 && b[p] != '0');
  p += static_cast<std::size_t>(digits);
  double x;
  if (after == '.') {
    if (n - p - 1 < 8) return kNone;
    const int scale = eight_digits(b + p + 1, fraction, after);
    if (scale == 8 || (digits == 0 && scale == 0)) return kNone;
    p += 1 + static_cast<std::size_t>(scale);
    const std::uint64_t scaled = whole * kWholePowersOfTen[scale] + fraction;
    canonical = canonical && scale > 0 && fraction % 10 != 0 && scaled * 100000 >= kWholePowersOfTen[scale];
    x = static_cast<double>(scaled) / kPowersOfTen[scale];
  } else {
    if (digits == 0) return kNone;
    canonical = canonical && !(negative && whole == 0);
    x = static_cast<double>(whole);
  }
  if ((after | 0x20) == 'e') return kNone;
  out = negative ? -x : x;
  return p;
}

}  // namespace

std::optional<std::pair<double, std::size_t>> read_svg_number(std::string_view s) {
  // One scan finds the extent and gathers up to 15 significant digits; a
  // number within them and a small exponent is exact as m x 10^e with one
  // rounding, the rest goes to the full conversion.
  const char* const b = s.data();
  const std::size_t n = s.size();
  const bool negative = n > 0 && b[0] == '-';
  std::size_t p = n > 0 && (negative || b[0] == '+') ? 1 : 0;
  double quick;
  bool canonical;
  if (const std::size_t end = read_short_number(b, n, p, negative, quick, canonical); end != std::string_view::npos)
    return std::pair{quick, end};
  std::uint64_t mantissa = 0;
  int digits = 0, scale = 0;
  bool exact = true;
  const std::size_t digits_start = p;
  for (; p < n && is_digit(b[p]); ++p) {
    if (mantissa == 0 && b[p] == '0') continue;
    if (digits < 15) {
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(b[p] - '0');
      ++digits;
    } else {
      exact = false;
    }
  }
  bool any = p > digits_start;
  if (p < n && b[p] == '.') {
    std::size_t q = p + 1;
    const std::size_t frac = q;
    for (; q < n && is_digit(b[q]); ++q) {
      if (mantissa == 0 && b[q] == '0') {
        --scale;
      } else if (digits < 15) {
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(b[q] - '0');
        ++digits;
        --scale;
      } else {
        exact = false;
      }
    }
    if (q > frac || any) {
      any = true;
      p = q;
    } else {
      scale = 0;
    }
  }
  if (!any) return std::nullopt;
  if (p < n && (b[p] == 'e' || b[p] == 'E')) {
    std::size_t q = p + 1;
    bool exp_negative = false;
    if (q < n && (b[q] == '+' || b[q] == '-')) exp_negative = b[q++] == '-';
    const std::size_t exp_digits = q;
    int exponent = 0;
    for (; q < n && is_digit(b[q]); ++q)
      if (exponent < 100000) exponent = exponent * 10 + (b[q] - '0');
    if (q > exp_digits) {
      p = q;
      scale += exp_negative ? -exponent : exponent;
    }
  }
  if (exact && (mantissa == 0 || (scale >= -22 && scale <= 22))) {
    double x = static_cast<double>(mantissa);
    if (mantissa != 0) x = scale < 0 ? x / kPowersOfTen[-scale] : x * kPowersOfTen[scale];
    return std::pair{negative ? -x : x, p};
  }
  std::size_t from = s[0] == '+' ? 1 : 0;
  double x = 0;
  auto [ptr, ec] = std::from_chars(s.data() + from, s.data() + p, x);
  if (ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow does not read.
    bool big = false;
    for (std::size_t i = from; i < p && !big; ++i)
      if (s[i] == 'e' || s[i] == 'E') big = s[i + 1] != '-';
    if (big || p - from > 300) return std::nullopt;
    x = negative ? -0.0 : 0.0;
  } else if (ec != std::errc() || ptr != s.data() + p || !std::isfinite(x)) {
    return std::nullopt;
  }
  return std::pair{x, p};
}

std::optional<std::pair<Length, std::size_t>> read_svg_length(std::string_view s) {
  auto num = read_svg_number(s);
  if (!num) return std::nullopt;
  Length len{num->first, LengthUnit::none};
  std::size_t p = num->second;
  std::string_view rest = s.substr(p);
  if (!rest.empty() && rest[0] == '%') return std::pair{Length{len.number, LengthUnit::percent}, p + 1};
  static constexpr std::pair<std::string_view, LengthUnit> kUnits[] = {
      {"em", LengthUnit::em}, {"ex", LengthUnit::ex}, {"px", LengthUnit::px}, {"in", LengthUnit::in},
      {"cm", LengthUnit::cm}, {"mm", LengthUnit::mm}, {"pt", LengthUnit::pt}, {"pc", LengthUnit::pc}};
  for (auto [name, unit] : kUnits)
    if (rest.starts_with(name)) return std::pair{Length{len.number, unit}, p + 2};
  return std::pair{len, p};
}

std::optional<Length> parse_svg_length(std::string_view s) {
  std::size_t p = skip_space(s, 0);
  auto len = read_svg_length(s.substr(p));
  if (!len || p + len->second != s.size()) return std::nullopt;
  return len->first;
}

std::optional<double> parse_svg_number(std::string_view s) {
  std::size_t p = skip_space(s, 0);
  auto num = read_svg_number(s.substr(p));
  if (!num || skip_space(s, p + num->second) != s.size()) return std::nullopt;
  return num->first;
}

std::optional<Rgba> parse_svg_color(std::string_view text) {
  std::string_view t = trim_css_space(text);
  if (t.empty()) return std::nullopt;
  if (t[0] == '#') return hex_color(t.substr(1));
  const std::size_t open = t.find('(');
  if (open == std::string_view::npos) return named_color(t);
  if (t.back() != ')') return std::nullopt;
  std::string_view name = t.substr(0, open);
  if (name.size() > 4) return std::nullopt;
  char buf[4];
  for (std::size_t i = 0; i < name.size(); ++i) buf[i] = lower(name[i]);
  return function_color(std::string_view(buf, name.size()), t.substr(open + 1, t.size() - open - 2));
}

std::optional<std::string_view> parse_svg_iri(std::string_view text) {
  std::string_view t = trim_css_space(text);
  if (t.size() < 2 || t[0] != '#') return std::nullopt;
  std::string_view id = t.substr(1);
  for (char c : id)
    if (is_css_space(c)) return std::nullopt;
  return id;
}

namespace {

// "url(" ... ")" at the start of `t`: the id and the bytes read.
std::optional<std::pair<std::string_view, std::size_t>> read_func_iri(std::string_view t) {
  if (t.size() < 5 || !iequals(t.substr(0, 4), "url(")) return std::nullopt;
  const std::size_t close = t.find(')', 4);
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view inner = trim_css_space(t.substr(4, close - 4));
  if (inner.size() >= 2 && (inner[0] == '"' || inner[0] == '\'')) {
    if (inner.back() != inner[0]) return std::nullopt;
    inner = inner.substr(1, inner.size() - 2);
  }
  for (char c : inner)
    if (c == '"' || c == '\'' || c == '(') return std::nullopt;
  auto id = parse_svg_iri(inner);
  if (!id || id->size() != inner.size() - 1) return std::nullopt;
  return std::pair{*id, close + 1};
}

}  // namespace

std::optional<std::string_view> parse_svg_func_iri(std::string_view text) {
  std::string_view t = trim_css_space(text);
  auto r = read_func_iri(t);
  if (!r || r->second != t.size()) return std::nullopt;
  return r->first;
}

std::optional<Paint> parse_svg_paint(std::string_view text) {
  std::string_view t = trim_css_space(text);
  Paint p;
  if (t == "none" || t == "inherit") return p;
  if (t == "currentColor") return Paint{PaintKind::current_color};
  if (t == "context-fill") return Paint{PaintKind::context_fill};
  if (t == "context-stroke") return Paint{PaintKind::context_stroke};
  if (auto url = read_func_iri(t)) {
    p.kind = PaintKind::url;
    p.id = url->first;
    std::string_view rest = trim_css_space(t.substr(url->second));
    if (rest.empty()) return p;
    if (rest == "none") {
      p.fallback = PaintKind::none;
    } else if (rest == "currentColor") {
      p.fallback = PaintKind::current_color;
    } else if (auto c = parse_svg_color(rest)) {
      p.fallback = PaintKind::color;
      p.fallback_color = *c;
    } else {
      return std::nullopt;
    }
    return p;
  }
  auto c = parse_svg_color(t);
  if (!c) return std::nullopt;
  p.kind = PaintKind::color;
  p.color = *c;
  return p;
}

std::optional<Matrix> parse_svg_transform(std::string_view s) {
  Matrix m;
  std::size_t p = skip_space(s, 0);
  bool any = false;
  while (p < s.size()) {
    std::size_t name_end = p;
    while (name_end < s.size() &&
           ((s[name_end] >= 'a' && s[name_end] <= 'z') || s[name_end] == 'X' || s[name_end] == 'Y'))
      ++name_end;
    std::string_view name = s.substr(p, name_end - p);
    p = skip_space(s, name_end);
    if (p >= s.size() || s[p] != '(') return std::nullopt;
    p = skip_space(s, p + 1);
    double v[6];
    int n = 0;
    while (p < s.size() && s[p] != ')') {
      if (n == 6) return std::nullopt;
      auto num = read_svg_number(s.substr(p));
      if (!num) return std::nullopt;
      v[n++] = num->first;
      p = skip_comma_space(s, p + num->second);
    }
    if (p >= s.size()) return std::nullopt;
    ++p;
    Matrix t;
    constexpr double kDeg = 3.14159265358979323846 / 180;
    if (name == "matrix" && n == 6) {
      t = {v[0], v[1], v[2], v[3], v[4], v[5]};
    } else if (name == "translate" && (n == 1 || n == 2)) {
      t.e = v[0];
      t.f = n == 2 ? v[1] : 0;
    } else if (name == "scale" && (n == 1 || n == 2)) {
      t.a = v[0];
      t.d = n == 2 ? v[1] : v[0];
    } else if (name == "rotate" && (n == 1 || n == 3)) {
      const double c = std::cos(v[0] * kDeg), sn = std::sin(v[0] * kDeg);
      t = {c, sn, -sn, c, 0, 0};
      if (n == 3) t = Matrix{1, 0, 0, 1, v[1], v[2]}.after(t).after(Matrix{1, 0, 0, 1, -v[1], -v[2]});
    } else if (name == "skewX" && n == 1) {
      t.c = std::tan(v[0] * kDeg);
    } else if (name == "skewY" && n == 1) {
      t.b = std::tan(v[0] * kDeg);
    } else {
      return std::nullopt;
    }
    m = m.after(t);
    any = true;
    p = skip_comma_space(s, p);
  }
  if (!any) return std::nullopt;
  return m;
}

bool PathReader::at_end() {
  while (pos_ < s_.size() && is_wsp(s_[pos_])) ++pos_;
  return pos_ >= s_.size();
}

namespace {

// The number after white space (and, unless first, one comma) at `p`; the
// position after it, or npos when none reads. `canonical` stays true only
// when the number follows the letter directly (first) or one space, and is
// written in its canonical form.
std::size_t path_number(std::string_view s, std::size_t p, bool first, double& out, bool& canonical) {
  const std::size_t from = p;
  const char* b = s.data();
  const std::size_t n = s.size();
  // Most numbers follow the letter or one space directly.
  if (p + 1 < n && !first && b[p] == ' ' && !is_css_space(b[p + 1]) && b[p + 1] != ',')
    ++p;
  else
    p = first ? skip_space(s, p) : skip_comma_space(s, p);
  // Most path numbers are short: read in line, without the general reader.
  if (p < n) {
    const bool negative = b[p] == '-';
    const std::size_t digits = p + (negative || b[p] == '+' ? 1 : 0);
    bool plain;
    if (const std::size_t end = read_short_number(b, n, digits, negative, out, plain); end != std::string_view::npos) {
      canonical = canonical && plain && b[p] != '+' && (first ? p == from : p == from + 1 && b[from] == ' ');
      return end;
    }
  }
  canonical = false;
  auto num = read_svg_number(s.substr(p));
  if (!num) return std::string_view::npos;
  out = num->first;
  return p + num->second;
}

// An arc flag: "0" or "1" after white space and one comma.
std::size_t path_flag(std::string_view s, std::size_t p, double& out, bool& canonical) {
  const std::size_t from = p;
  p = skip_comma_space(s, p);
  if (p >= s.size() || (s[p] != '0' && s[p] != '1')) return std::string_view::npos;
  canonical = canonical && p == from + 1 && s[from] == ' ';
  out = s[p] == '1' ? 1 : 0;
  return p + 1;
}

}  // namespace

bool PathReader::read(PathSegment& seg) {
  while (pos_ < s_.size() && is_wsp(s_[pos_])) ++pos_;  // as at_end()
  if (pos_ >= s_.size()) return false;
  const std::size_t start = pos_;
  std::size_t p = start;
  char written;
  const char c = s_[p];
  bool canonical = true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
    written = c;
    ++p;
    const char up = static_cast<char>(c & ~0x20);
    if (path_command_arity(up) == 0 && up != 'Z') return false;
    if (previous_ == 0 && up != 'M') return false;
  } else {
    if (previous_ == 0 || (previous_ & ~0x20) == 'Z') return false;
    written = previous_ == 'M' ? 'L' : previous_ == 'm' ? 'l' : previous_;
    if (s_[p] == ',') ++p;
    canonical = false;  // the letter is not written
  }
  seg.command = static_cast<char>(written & ~0x20);
  seg.relative = written >= 'a';
  const int n = path_command_arity(seg.command);
  for (int i = 0; i < n; ++i) {
    const bool is_flag = seg.command == 'A' && (i == 3 || i == 4);
    p = is_flag ? path_flag(s_, p, seg.v[i], canonical) : path_number(s_, p, i == 0, seg.v[i], canonical);
    if (p == std::string_view::npos) return false;
  }
  seg.canonical_text = canonical ? s_.substr(start, p - start) : std::string_view();
  pos_ = p;
  previous_ = written;
  return true;
}

std::optional<PathSegment> PathReader::next() {
  PathSegment seg;
  if (!read(seg)) return std::nullopt;
  return seg;
}

bool PointsReader::at_end() {
  pos_ = skip_comma_space(s_, pos_);
  return pos_ >= s_.size();
}

std::optional<std::pair<double, double>> PointsReader::next() {
  if (at_end()) return std::nullopt;
  auto x = read_svg_number(s_.substr(pos_));
  if (!x) return std::nullopt;
  pos_ = skip_comma_space(s_, pos_ + x->second);
  auto y = read_svg_number(s_.substr(pos_));
  if (!y) return std::nullopt;
  pos_ += y->second;
  return std::pair{x->first, y->first};
}

std::optional<std::array<double, 4>> parse_svg_view_box(std::string_view s) {
  std::array<double, 4> v;
  std::size_t p = skip_space(s, 0);
  for (int i = 0; i < 4; ++i) {
    if (i) p = skip_comma_space(s, p);
    auto num = read_svg_number(s.substr(p));
    if (!num) return std::nullopt;
    v[i] = num->first;
    p += num->second;
  }
  if (skip_space(s, p) != s.size() || !(v[2] > 0) || !(v[3] > 0)) return std::nullopt;
  return v;
}

std::string_view aspect_align_name(std::uint8_t align) {
  static constexpr std::string_view kNames[] = {"none",     "xMinYMin", "xMidYMin", "xMaxYMin", "xMinYMid",
                                                "xMidYMid", "xMaxYMid", "xMinYMax", "xMidYMax", "xMaxYMax"};
  return kNames[align];
}

std::optional<AspectRatio> parse_svg_aspect_ratio(std::string_view s) {
  AspectRatio r;
  std::string_view words[3];
  int n = 0;
  std::size_t p = 0;
  while ((p = skip_space(s, p)) < s.size()) {
    if (n == 3) return std::nullopt;
    std::size_t e = p;
    while (e < s.size() && !is_css_space(s[e])) ++e;
    words[n++] = s.substr(p, e - p);
    p = e;
  }
  int i = 0;
  if (i < n && words[i] == "defer") r.defer = true, ++i;
  if (i >= n) return std::nullopt;
  bool found = false;
  for (std::uint8_t a = 0; a < 10; ++a)
    if (words[i] == aspect_align_name(a)) r.align = a, found = true;
  if (!found) return std::nullopt;
  ++i;
  if (i < n) {
    if (words[i] == "slice")
      r.slice = true;
    else if (words[i] != "meet")
      return std::nullopt;
    ++i;
  }
  if (i != n) return std::nullopt;
  return r;
}

std::optional<std::array<PaintOrderItem, 3>> parse_svg_paint_order(std::string_view s) {
  std::array<PaintOrderItem, 3> order{PaintOrderItem::fill, PaintOrderItem::stroke, PaintOrderItem::markers};
  std::string_view t = trim_css_space(s);
  if (t == "normal") return order;
  bool seen[3] = {};
  int n = 0;
  std::size_t p = 0;
  while ((p = skip_space(t, p)) < t.size()) {
    std::size_t e = p;
    while (e < t.size() && !is_css_space(t[e])) ++e;
    std::string_view w = t.substr(p, e - p);
    p = e;
    int item = w == "fill" ? 0 : w == "stroke" ? 1 : w == "markers" ? 2 : -1;
    if (item < 0 || seen[item] || n == 3) return std::nullopt;
    seen[item] = true;
    order[n++] = static_cast<PaintOrderItem>(item);
  }
  if (n == 0) return std::nullopt;
  for (int item = 0; item < 3; ++item)
    if (!seen[item]) order[n++] = static_cast<PaintOrderItem>(item);
  return order;
}

std::optional<CssDeclaration> CssDeclarationReader::next() {
  while (pos_ < s_.size()) {
    // One piece runs to the next ";" outside quotes and parentheses.
    std::size_t p = pos_, depth = 0;
    char quote = 0;
    for (; p < s_.size(); ++p) {
      const char c = s_[p];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (depth) --depth;
      } else if (c == ';' && depth == 0) {
        break;
      }
    }
    std::string_view piece = s_.substr(pos_, p - pos_);
    pos_ = p < s_.size() ? p + 1 : p;
    const std::size_t colon = piece.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = trim_css_space(piece.substr(0, colon));
    bool ident = !name.empty();
    for (char c : name)
      ident = ident && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '-' || c == '_');
    if (!ident) continue;
    CssDeclaration d{name, trim_css_space(piece.substr(colon + 1)), false};
    const std::size_t bang = d.value.rfind('!');
    if (bang != std::string_view::npos && iequals(trim_css_space(d.value.substr(bang + 1)), "important")) {
      d.important = true;
      d.value = trim_css_space(d.value.substr(0, bang));
    }
    return d;
  }
  return std::nullopt;
}

}  // namespace velmora::raster::svg
