#include "raster/svg/markup/markup.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace velmora::raster::svg {

namespace {

// White space of the markup check: no form feed.
bool is_markup_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The numbers of "<" and "=" bytes, counted in one pass with byte-wide
// counters that a block of 255 bytes cannot overflow.
std::pair<std::size_t, std::size_t> count_markup_bytes(std::string_view s) {
  std::size_t opens = 0, equals = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t end = std::min(s.size(), i + 255);
    std::uint8_t block_opens = 0, block_equals = 0;
    for (; i < end; ++i) {
      block_opens += s[i] == '<';
      block_equals += s[i] == '=';
    }
    opens += block_opens, equals += block_equals;
  }
  return {opens, equals};
}

}  // namespace

SvgReason check_svg_markup(std::string_view s) {
  if (auto [opens, equals] = count_markup_bytes(s); opens > kSvgMaxMarkupBytes || equals > kSvgMaxMarkupBytes)
    return SvgReason::too_large;
  const std::size_t n = s.size();
  // Namespace declarations made by each open element.
  std::vector<std::size_t> open_declarations;
  std::size_t declarations_in_scope = 0;
  std::vector<std::string_view> declared_values;
  std::size_t pos = 0;
  while ((pos = s.find('<', pos)) != std::string_view::npos) {
    const std::size_t at = pos + 1;
    std::string_view rest = s.substr(at);
    if (rest.starts_with("!--")) {
      const std::size_t close = s.find("-->", at + 1);
      if (close == std::string_view::npos) return SvgReason::malformed;
      pos = close + 3;
    } else if (rest.starts_with("![CDATA[")) {
      const std::size_t close = s.find("]]>", at + 8);
      if (close == std::string_view::npos) return SvgReason::malformed;
      pos = close + 3;
    } else if (rest.starts_with("/")) {
      const std::size_t close = s.find('>', at + 1);
      if (close == std::string_view::npos) return SvgReason::malformed;
      if (!open_declarations.empty()) {
        declarations_in_scope -= open_declarations.back();
        open_declarations.pop_back();
      }
      pos = close + 1;
    } else if (rest.starts_with("?")) {
      if (at + 1 >= n) return SvgReason::malformed;
      const std::size_t close = s.find("?>", at);
      if (close == std::string_view::npos) return SvgReason::malformed;
      pos = close + 2;
    } else if (rest.starts_with("!")) {
      return SvgReason::declaration;
    } else {
      std::size_t p = at;
      while (p < n && !is_markup_space(s[p]) && s[p] != '/' && s[p] != '>') ++p;
      std::size_t attributes = 0, declarations = 0;
      bool self_closing = false;
      for (;;) {
        while (p < n && is_markup_space(s[p])) ++p;
        if (p >= n) return SvgReason::malformed;
        if (s[p] == '>') {
          ++p;
          break;
        }
        if (s[p] == '/') {
          if (p + 1 >= n || s[p + 1] != '>') return SvgReason::malformed;
          self_closing = true;
          p += 2;
          break;
        }
        const std::size_t name_start = p;
        while (p < n && !is_markup_space(s[p]) && s[p] != '=' && s[p] != '/' && s[p] != '>') ++p;
        std::string_view name = s.substr(name_start, p - name_start);
        while (p < n && is_markup_space(s[p])) ++p;
        if (name.empty() || p >= n || s[p] != '=') return SvgReason::malformed;
        ++p;
        while (p < n && is_markup_space(s[p])) ++p;
        if (p >= n || (s[p] != '"' && s[p] != '\'')) return SvgReason::malformed;
        const std::size_t close = s.find(s[p], p + 1);
        if (close == std::string_view::npos) return SvgReason::malformed;
        ++attributes;
        if (name == "xmlns" || name.starts_with("xmlns:")) {
          ++declarations;
          std::string_view value = s.substr(p + 1, close - p - 1);
          if (declared_values.size() <= kSvgMaxNamespaces &&
              std::find(declared_values.begin(), declared_values.end(), value) == declared_values.end())
            declared_values.push_back(value);
        }
        p = close + 1;
      }
      if (attributes > kSvgMaxTagAttributes || declarations_in_scope + declarations > kSvgMaxNamespaces ||
          declared_values.size() > kSvgMaxNamespaces)
        return SvgReason::too_large;
      if (!self_closing) {
        if (open_declarations.size() >= kSvgMaxNesting) return SvgReason::too_deep;
        open_declarations.push_back(declarations);
        declarations_in_scope += declarations;
      }
      pos = p;
    }
  }
  return SvgReason::ok;
}

}  // namespace velmora::raster::svg
