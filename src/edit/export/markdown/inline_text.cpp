// Escaping for the places text lands in the Markdown (inline text, HTML
// text, HTML comments, link destinations, line starts) and the check that
// lets only http, https and mailto targets become links.
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "edit/export/markdown/markdown.hpp"
#include "json/utf8.hpp"

namespace velmora::edit::structured {

namespace {

// Decodes the next character; a byte that is not UTF-8 comes back as -1.
std::int32_t next(std::string_view text, std::size_t& pos) { return json::decode_utf8(text, pos); }

void append(std::string& out, std::string_view text, std::size_t from, std::size_t to) {
  out.append(text.substr(from, to - from));
}

bool is_line_separator(std::int32_t cp) { return cp == '\n' || cp == '\r' || cp == 0x2028 || cp == 0x2029; }

bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_control_or_space(std::int32_t cp) { return cp <= 0x20 || (cp >= 0x7F && cp <= 0x9F) || is_white_space(cp); }

// The character references recognised in link targets, sorted by name.
struct Entity {
  std::string_view name;
  std::uint32_t cp;
};
constexpr std::array<Entity, 28> kLinkEntities{{
    {"AMP", '&'},    {"GT", '>'},    {"LT", '<'},     {"NewLine", '\n'}, {"QUOT", '"'},  {"Tab", '\t'},
    {"amp", '&'},    {"apos", '\''}, {"bsol", '\\'},  {"colon", ':'},    {"comma", ','}, {"commat", '@'},
    {"equals", '='}, {"excl", '!'},  {"gt", '>'},     {"lowbar", '_'},   {"lpar", '('},  {"lt", '<'},
    {"nbsp", 0xA0},  {"num", '#'},   {"percnt", '%'}, {"period", '.'},   {"plus", '+'},  {"quest", '?'},
    {"quot", '"'},   {"rpar", ')'},  {"semi", ';'},   {"sol", '/'},
}};

std::string replace_references(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '&') {
      out.push_back(text[i++]);
      continue;
    }
    std::size_t j = i + 1;
    if (j < text.size() && text[j] == '#') {
      ++j;
      const bool hex = j < text.size() && (text[j] == 'x' || text[j] == 'X');
      if (hex) ++j;
      const std::size_t digits = j;
      while (j < text.size() &&
             (hex ? std::isxdigit(static_cast<unsigned char>(text[j])) != 0 : (text[j] >= '0' && text[j] <= '9')))
        ++j;
      if (j == digits) {
        out.push_back(text[i++]);
        continue;
      }
      std::uint32_t value = 0;
      const auto [end, ec] = std::from_chars(text.data() + digits, text.data() + j, value, hex ? 16 : 10);
      (void)end;
      if (ec != std::errc() || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) value = 0xFFFD;
      json::append_utf8(out, value);
      if (j < text.size() && text[j] == ';') ++j;
      i = j;
      continue;
    }
    const Entity* best = nullptr;
    for (const Entity& entity : kLinkEntities)
      if (text.substr(j).starts_with(entity.name) && (best == nullptr || entity.name.size() > best->name.size()))
        best = &entity;
    if (best == nullptr) {
      out.push_back(text[i++]);
      continue;
    }
    json::append_utf8(out, best->cp);
    j += best->name.size();
    if (j < text.size() && text[j] == ';') ++j;
    i = j;
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      // Two characters read as one unsigned byte; a leading "+" is accepted.
      const char a = text[i + 1], b = text[i + 2];
      const int high = a == '+' ? 0 : json::hex_digit_value(a);
      const int low = json::hex_digit_value(b);
      if (high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::int32_t cp = next(bytes, pos);
    json::append_utf8(out, cp < 0 ? 0xFFFD : static_cast<std::uint32_t>(cp));
  }
  return out;
}

}  // namespace

bool is_white_space(std::int32_t cp) { return cp >= 0 && u_hasBinaryProperty(cp, UCHAR_WHITE_SPACE); }

std::string escape_markdown_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t at = pos;
    const std::int32_t cp = next(text, pos);
    if (is_line_separator(cp)) {
      out.push_back(' ');
    } else if (cp >= 0 && cp < 0x80 &&
               std::string_view("*<>[\\]_`|~").find(static_cast<char>(cp)) != std::string_view::npos) {
      out.push_back('\\');
      out.push_back(static_cast<char>(cp));
    } else if (cp == '&' && pos < text.size() && (is_ascii_alnum(text[pos]) || text[pos] == '#')) {
      out += "\\&";
    } else {
      append(out, text, at, pos);
    }
  }
  if (!out.empty() && out.back() == '!') out.insert(out.size() - 1, 1, '\\');
  return out;
}

std::string escape_html_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t at = pos;
    const std::int32_t cp = next(text, pos);
    if (cp == '&')
      out += "&amp;";
    else if (cp == '<')
      out += "&lt;";
    else if (cp == '>')
      out += "&gt;";
    else if (is_line_separator(cp))
      out.push_back(' ');
    else
      append(out, text, at, pos);
  }
  return out;
}

std::string escape_html_comment_text(std::string_view text) {
  std::string dashes;
  dashes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '-' && i + 1 < text.size() && text[i + 1] == '-') {
      dashes += "- -";
      ++i;
    } else {
      dashes.push_back(text[i]);
    }
  }
  std::string out;
  out.reserve(dashes.size());
  for (std::size_t pos = 0; pos < dashes.size();) {
    const std::size_t at = pos;
    const std::int32_t cp = next(dashes, pos);
    if (is_line_separator(cp))
      out.push_back(' ');
    else if (cp == '<')
      out += "&lt;";
    else if (cp == '>')
      out += "&gt;";
    else
      append(out, dashes, at, pos);
  }
  return out;
}

std::string escape_link_destination(std::string_view href, bool markdown) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(href.size());
  for (std::size_t pos = 0; pos < href.size();) {
    const std::size_t at = pos;
    const std::int32_t cp = next(href, pos);
    if (cp >= 0 && is_control_or_space(cp)) {
      for (std::size_t b = at; b < pos; ++b) {
        const auto byte = static_cast<unsigned char>(href[b]);
        out.push_back('%');
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 15]);
      }
      continue;
    }
    if (markdown) {
      const char* replaced = nullptr;
      switch (cp) {
        case '&':
          replaced = "&amp;";
          break;
        case '(':
          replaced = "%28";
          break;
        case ')':
          replaced = "%29";
          break;
        case '<':
          replaced = "%3C";
          break;
        case '>':
          replaced = "%3E";
          break;
        case '\\':
          replaced = "%5C";
          break;
        case '|':
          replaced = "%7C";
          break;
        default:
          break;
      }
      if (replaced != nullptr) {
        out += replaced;
        continue;
      }
    }
    append(out, href, at, pos);
  }
  return out;
}

bool link_target_allowed(std::string_view href) {
  constexpr int kMaxPasses = 8;
  std::string current(href);
  bool stable = false;
  for (int pass = 0; pass < kMaxPasses && !stable; ++pass) {
    std::string decoded = percent_decode(replace_references(current));
    stable = decoded == current;
    current = std::move(decoded);
  }
  if (!stable) return false;
  std::string normal;
  normal.reserve(current.size());
  for (std::size_t pos = 0; pos < current.size();) {
    const std::size_t at = pos;
    const std::int32_t cp = next(current, pos);
    if (cp >= 0 && is_control_or_space(cp)) continue;
    if (cp >= 'A' && cp <= 'Z')
      normal.push_back(static_cast<char>(cp - 'A' + 'a'));
    else
      append(normal, current, at, pos);
  }
  const std::string_view scheme = std::string_view(normal).substr(0, normal.find(':'));
  return scheme == "http" || scheme == "https" || scheme == "mailto";
}

std::string protect_line_start(std::string_view text) {
  std::size_t digits = 0;
  while (digits < text.size() && digits < 10 && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits >= 1 && digits <= 9 && digits < text.size() && (text[digits] == '.' || text[digits] == ')') &&
      (digits + 1 == text.size() || text[digits + 1] == ' ' || text[digits + 1] == '\t')) {
    std::string out(text.substr(0, digits));
    out.push_back('\\');
    out.append(text.substr(digits));
    return out;
  }
  if (!text.empty() && std::string_view("-+=#").find(text[0]) != std::string_view::npos) {
    std::string out = "\\";
    out.append(text);
    return out;
  }
  return std::string(text);
}

std::string protect_leading_whitespace(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  for (; i < text.size() && (text[i] == ' ' || text[i] == '\t'); ++i)
    for (int n = text[i] == ' ' ? 1 : 4; n > 0; --n) out += "\u00A0";
  out += protect_line_start(text.substr(i));
  return out;
}

}  // namespace velmora::edit::structured
