#include "raster/svg/value/writers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace velmora::raster::svg {

namespace {

// The canonical form of a number at `p` (room for 32 characters); the end.
char* put_number(char* p, double x) {
  const double m = std::fabs(x);
  if (m < 1e15 && x == std::trunc(x) && !(x == 0 && std::signbit(x)))
    return std::to_chars(p, p + 32, static_cast<std::int64_t>(x)).ptr;
  if (m >= 1e-5 && m < 1e16) return std::to_chars(p, p + 32, x, std::chars_format::fixed).ptr;
  // Shortest scientific form, with the exponent's "+" and leading zeros
  // removed.
  char* const end = std::to_chars(p, p + 32, x, std::chars_format::scientific).ptr;
  char* e = std::find(p, end, 'e') + 1;
  const char* digits = e;
  if (*digits == '-') *e++ = '-';
  ++digits;
  while (end - digits > 1 && *digits == '0') ++digits;
  return std::copy(digits, static_cast<const char*>(end), e);
}

}  // namespace

void write_svg_number(std::string& out, double x) {
  char buf[32];
  out.append(buf, put_number(buf, x));
}

void write_svg_length(std::string& out, double number, LengthUnit unit) {
  static constexpr std::string_view kUnits[] = {"", "em", "ex", "px", "in", "cm", "mm", "pt", "pc", "%"};
  write_svg_number(out, number);
  out.append(kUnits[static_cast<int>(unit)]);
}

void write_svg_path_segment(std::string& out, const PathSegment& seg) {
  if (!seg.canonical_text.empty()) {
    out.append(seg.canonical_text);
    return;
  }
  // Gathered first and appended once.
  char buf[8 + 7 * 33];
  char* p = buf;
  *p++ = seg.relative ? static_cast<char>(seg.command | 0x20) : seg.command;
  const int n = path_command_arity(seg.command);
  for (int i = 0; i < n; ++i) {
    if (i) *p++ = ' ';
    p = put_number(p, seg.v[i]);
  }
  out.append(buf, p);
}

void write_svg_color(std::string& out, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('#');
  for (std::uint8_t v : {r, g, b}) {
    out.push_back(kHex[v >> 4]);
    out.push_back(kHex[v & 15]);
  }
  if (a != 255) {
    out.push_back(kHex[a >> 4]);
    out.push_back(kHex[a & 15]);
  }
}

void write_svg_keyword(std::string& out, std::string_view text) {
  bool ok = !text.empty() && text.size() <= 32;
  for (char c : text) ok = ok && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-');
  if (ok)
    out.append(text);
  else
    out.push_back('x');
}

namespace {

bool needs_escape(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == '"' || c == '&' || c == '<' || c == '>';
}

}  // namespace

void escape_svg_text(std::string& out, std::string_view text) {
  std::size_t from = 0;
  for (;;) {
    std::size_t at = from;
    while (at < text.size() && !needs_escape(text[at])) ++at;
    if (at == text.size()) at = std::string_view::npos;
    out.append(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) return;
    switch (text[at]) {
      case '\t':
        out.append("&#9;");
        break;
      case '\n':
        out.append("&#10;");
        break;
      case '\r':
        out.append("&#13;");
        break;
      case '"':
        out.append("&quot;");
        break;
      case '&':
        out.append("&amp;");
        break;
      case '<':
        out.append("&lt;");
        break;
      default:
        out.append("&gt;");
        break;
    }
    from = at + 1;
  }
}

}  // namespace velmora::raster::svg
