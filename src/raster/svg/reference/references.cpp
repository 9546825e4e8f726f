#include "raster/svg/reference/references.hpp"

#include <array>

#include "raster/svg/value/values.hpp"

namespace velmora::raster::svg {

namespace {

// The offset of the next "url(" in any letter case from `from`, or npos.
std::size_t find_url(std::string_view s, std::size_t from) {
  for (std::size_t i = from; i + 4 <= s.size(); ++i) {
    if ((s[i] | 0x20) == 'u' && (s[i + 1] | 0x20) == 'r' && (s[i + 2] | 0x20) == 'l' && s[i + 3] == '(') return i;
  }
  return std::string_view::npos;
}

bool is_unicode_space(std::uint32_t c) {
  return (c >= 9 && c <= 13) || c == 32 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point starting at `p` and its byte length (a lone byte as itself).
std::pair<std::uint32_t, std::size_t> decode_utf8(const unsigned char* p, std::size_t avail) {
  const std::uint32_t c = p[0];
  if (c >= 0xF0 && avail >= 4) return {((c & 7) << 18) | ((p[1] & 63u) << 12) | ((p[2] & 63u) << 6) | (p[3] & 63u), 4};
  if (c >= 0xE0 && avail >= 3) return {((c & 15) << 12) | ((p[1] & 63u) << 6) | (p[2] & 63u), 3};
  if (c >= 0xC0 && avail >= 2) return {((c & 31) << 6) | (p[1] & 63u), 2};
  return {c, 1};
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t begin = 0, end = text.size();
  while (begin < end) {
    auto [c, len] = decode_utf8(p + begin, end - begin);
    if (!is_unicode_space(c)) break;
    begin += len;
  }
  // Scan backwards to the start of each trailing character.
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (p[start] & 0xC0) == 0x80) --start;
    auto [c, len] = decode_utf8(p + start, end - start);
    if (start + len != end || !is_unicode_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::expected<SvgRef, SvgReason> parse_svg_href(std::string_view text) {
  std::size_t p = 0;
  while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '\n' || text[p] == '\r')) ++p;
  if (p >= text.size() || text[p] != '#') return std::unexpected(SvgReason::bad_reference);
  return parse_svg_iri(text);
}

std::expected<SvgRef, SvgReason> check_paint_url(std::string_view value) {
  // A paint without "url(" anywhere names nothing, and most have none.
  if (find_url(value, 0) == std::string_view::npos) return std::nullopt;
  if (auto paint = parse_svg_paint(value); paint && paint->kind == PaintKind::url) return paint->id;
  if (find_url(value, 0) != std::string_view::npos) return std::unexpected(SvgReason::bad_reference);
  return std::nullopt;
}

std::expected<SvgRef, SvgReason> check_reference_url(std::string_view value) {
  if (value == "none") return std::nullopt;
  if (auto id = parse_svg_func_iri(value)) return *id;
  if (find_url(value, 0) != std::string_view::npos) return std::unexpected(SvgReason::bad_reference);
  return std::nullopt;
}

SvgReason check_svg_references(std::string_view s, std::vector<std::string_view>& ids) {
  std::size_t at = 0;
  while ((at = find_url(s, at)) != std::string_view::npos) {
    const std::size_t hash = at + 4;
    if (hash >= s.size() || s[hash] != '#') return SvgReason::bad_reference;
    std::size_t p = hash;
    while (p < s.size() && !is_css_space(s[p]) && s[p] != '"' && s[p] != '\'' && s[p] != '(' && s[p] != ')') ++p;
    if (p >= s.size() || s[p] != ')') return SvgReason::bad_style;
    auto id = parse_svg_func_iri(s.substr(at, p + 1 - at));
    if (!id) return SvgReason::bad_style;
    ids.push_back(*id);
    at = p + 1;
  }
  return SvgReason::ok;
}

std::uint32_t svg_element_kind_bit(std::string_view name) {
  static constexpr std::array<std::string_view, 24> kNames = {
      "svg",  "g",        "defs",    "title", "desc",     "metadata", "style",          "path",
      "rect", "circle",   "ellipse", "line",  "polyline", "polygon",  "linearGradient", "radialGradient",
      "stop", "clipPath", "symbol",  "use",   "a",        "image",    "text",           "tspan"};
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return std::uint32_t{1} << i;
  return 0;
}

bool is_valid_svg_id(std::string_view id) {
  if (id.empty() || id.size() > 256) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(id.data());
  const std::size_t n = id.size();
  for (std::size_t i = 0; i < n;) {
    auto [c, len] = decode_utf8(p + i, n - i);
    i += len;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || is_unicode_space(c)) return false;
    switch (c) {
      case '(':
      case ')':
      case '\'':
      case '"':
      case '\\':
      case ';':
      case ',':
      case '<':
      case '>':
      case '&':
      case '{':
      case '}':
        return false;
      default:
        break;
    }
  }
  return true;
}

SvgReason check_reference_target(std::string_view id, std::string_view kind, const SvgReferenceIndex& index) {
  if (!is_valid_svg_id(id)) return SvgReason::unsupported;
  const std::string key(id);
  if (index.discarded.contains(key)) return SvgReason::unsupported;
  bool restricted = true;
  std::uint32_t allowed = 0;
  if (kind == "fill" || kind == "stroke" || kind == "gradient") {
    allowed = svg_element_kind_bit("linearGradient") | svg_element_kind_bit("radialGradient");
  } else if (kind == "clip-path") {
    allowed = svg_element_kind_bit("clipPath");
  } else if (kind == "mask" || kind == "filter" || kind == "marker" || kind == "marker-start" || kind == "marker-mid" ||
             kind == "marker-end") {
    allowed = 0;  // those element names are outside the vocabulary
  } else {
    restricted = false;
  }
  if (!restricted) return SvgReason::ok;
  auto it = index.kinds.find(key);
  if (it != index.kinds.end() && (it->second & ~allowed) != 0) return SvgReason::unsupported;
  return SvgReason::ok;
}

}  // namespace velmora::raster::svg
