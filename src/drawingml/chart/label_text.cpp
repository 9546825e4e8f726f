#include "drawingml/chart/label_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace velmora::drawingml::chart {

namespace {

// The widest zero fill a format code may ask for; wider codes are declined.
constexpr std::size_t kMaxZeroFill = 65535;

// The byte length of the UTF-8 character starting at text[i] (1 for a stray byte).
std::size_t char_length(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  return std::min(n, text.size() - i);
}

bool is_escape(char c) { return c == '\\' || c == '_' || c == '*'; }
bool is_placeholder(char c) { return c == '#' || c == '0' || c == '?'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::vector<std::string_view> split_sections(std::string_view code) {
  std::vector<std::string_view> sections;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < code.size(); i += char_length(code, i)) {
    const char c = code[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && is_escape(c)) {
      if (i + 1 < code.size()) i += char_length(code, i + 1);
    } else if (!quoted && c == ';') {
      sections.push_back(code.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(code.substr(start));
  return sections;
}

// Replaces the bracketed parts; nothing when one is not supported.
std::optional<std::string> resolve_brackets(std::string section) {
  static constexpr std::array<std::string_view, 8> kColors{"black",   "blue", "cyan",  "green",
                                                           "magenta", "red",  "white", "yellow"};
  for (std::size_t open = section.find('['); open != std::string::npos; open = section.find('[')) {
    const std::size_t close = section.find(']', open);
    if (close == std::string::npos) return std::nullopt;
    const std::string_view content = std::string_view(section).substr(open + 1, close - open - 1);
    std::string replacement;
    if (!content.empty() && content.front() == '$') {
      const std::string_view symbol = content.substr(
          1, content.find('-') == std::string_view::npos ? std::string_view::npos : content.find('-') - 1);
      for (std::size_t i = 0; i < symbol.size(); i += char_length(symbol, i)) {
        replacement += '\\';
        replacement += symbol.substr(i, char_length(symbol, i));
      }
    } else {
      bool color = false;
      for (std::string_view name : kColors) color = color || equals_ignoring_case(content, name);
      if (!color && !(content.size() >= 5 && equals_ignoring_case(content.substr(0, 5), "color"))) return std::nullopt;
    }
    section.replace(open, close - open + 1, replacement);
  }
  return section;
}

// The fixed-point text of a non-negative value with exactly `decimals` decimals.
std::string fixed_text(double value, int decimals) {
  std::array<char, 400> buf;
  const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
  return ec == std::errc() ? std::string(buf.data(), end) : std::string();
}

}  // namespace

std::string group_chart_thousands(std::string_view number) {
  const std::size_t point = number.find('.');
  const std::string_view integer = number.substr(0, point);
  std::string out;
  for (std::size_t i = 0; i < integer.size(); ++i) {
    if (i > 0 && (integer.size() - i) % 3 == 0) out += ',';
    out += integer[i];
  }
  if (point != std::string_view::npos) out += number.substr(point);
  return out;
}

std::pair<std::string, std::string> split_chart_format_literals(std::string_view section) {
  std::string prefix, suffix;
  bool after = false;
  for (std::size_t i = 0; i < section.size();) {
    std::string& out = after ? suffix : prefix;
    const char c = section[i];
    if (c == '"') {
      const std::size_t end = section.find('"', i + 1);
      const std::size_t stop = end == std::string_view::npos ? section.size() : end;
      out += section.substr(i + 1, stop - i - 1);
      i = stop == section.size() ? stop : stop + 1;
    } else if (is_escape(c)) {
      if (i + 1 < section.size()) {
        const std::size_t n = char_length(section, i + 1);
        if (c == '\\') out += section.substr(i + 1, n);
        i += 1 + n;
      } else {
        ++i;
      }
    } else if (is_placeholder(c) || c == '%' || c == ',' || c == '.') {
      after = true;
      ++i;
    } else {
      const std::size_t n = char_length(section, i);
      out += section.substr(i, n);
      i += n;
    }
  }
  return {prefix, suffix};
}

std::string chart_number_text(double value) {
  const bool whole = std::fabs(value) >= 100 || std::fabs(value - std::trunc(value)) < 0.01;
  std::array<char, 400> buf;
  const auto [end, ec] =
      std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, whole ? 0 : 1);
  return ec == std::errc() ? std::string(buf.data(), end) : std::string();
}

std::string chart_percent_text(double fraction) {
  double p = fraction * 100;
  if (std::fabs(p - std::round(p)) < 1e-6) p = std::round(p);
  return chart_number_text(p) + "%";
}

std::optional<std::string> format_chart_number(double value, std::string_view code) {
  if (!std::isfinite(value) || code.empty()) return std::nullopt;
  const std::vector<std::string_view> sections = split_sections(code);
  std::size_t chosen = 0;
  if (sections.size() >= 2) {
    if (value < 0)
      chosen = 1;
    else if (value == 0 && sections.size() >= 3)
      chosen = 2;
  }
  if (equals_ignoring_case(sections[chosen], "General")) return chart_number_text(value);
  const std::optional<std::string> resolved = resolve_brackets(std::string(sections[chosen]));
  if (!resolved) return std::nullopt;
  const std::string_view section = *resolved;
  if (section.find_first_of("Eedhsy") != std::string_view::npos || section.find("m/") != std::string_view::npos)
    return std::nullopt;
  if (section.find_first_of("#0?") == std::string_view::npos) {
    auto [prefix, suffix] = split_chart_format_literals(section);
    return prefix + suffix;
  }

  std::string integer_pattern, decimal_pattern;
  bool seen_point = false;
  bool quoted = false;
  for (std::size_t i = 0; i < section.size(); i += char_length(section, i)) {
    const char c = section[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted) {
      continue;
    } else if (is_escape(c)) {
      if (i + 1 < section.size()) i += char_length(section, i + 1);
    } else if (is_placeholder(c)) {
      (seen_point ? decimal_pattern : integer_pattern) += c;
    } else if (c == '.' && !seen_point) {
      seen_point = true;
    }
  }
  const std::size_t zeros = static_cast<std::size_t>(std::count(integer_pattern.begin(), integer_pattern.end(), '0'));
  if (zeros > kMaxZeroFill) return std::nullopt;

  const bool percent = section.find('%') != std::string_view::npos;
  double v = std::fabs(percent ? value * 100 : value);
  const int decimals = seen_point ? static_cast<int>(std::min<std::size_t>(decimal_pattern.size(), 9)) : 0;
  const double scale = std::pow(10.0, decimals);
  if (std::isfinite(v * scale)) v = std::round(v * scale) / scale;
  std::string number = fixed_text(v, decimals);
  const std::size_t point = number.find('.');
  std::string integer = number.substr(0, point);
  std::string fraction = point == std::string::npos ? std::string() : number.substr(point + 1);

  if (integer == "0" && zeros == 0)
    integer.clear();
  else if (integer.size() < zeros)
    integer.insert(0, zeros - integer.size(), '0');
  if (seen_point) {
    for (std::size_t k = fraction.size(); k-- > 0;) {
      const char placeholder = k < decimal_pattern.size() ? decimal_pattern[k] : '0';
      if (fraction[k] != '0' || placeholder == '0') break;
      if (placeholder == '?')
        fraction[k] = ' ';
      else
        fraction.erase(k, 1);
    }
    number = integer + "." + fraction;
  } else {
    number = integer;
  }
  if (section.find(',') != std::string_view::npos) number = group_chart_thousands(number);

  auto [prefix, suffix] = split_chart_format_literals(section);
  std::string out;
  if (chosen == 0 && value < 0 && number.find_first_not_of("0.,") != std::string::npos) out += '-';
  out += prefix;
  out += number;
  out += suffix;
  if (percent) out += '%';
  return out;
}

std::string chart_category_label(std::span<const ChartSeriesSlot> slots, std::size_t index) {
  for (const ChartSeriesSlot& slot : slots)
    if (slot.series->categories.size() > index) return slot.series->categories[index];
  return std::to_string(index + 1);
}

std::string chart_label_field_text(std::string_view field, std::span<const ChartSeriesSlot> slots,
                                   const ChartSeriesSlot& slot, double category_total, std::size_t index,
                                   std::optional<std::string_view> number_format) {
  if (field == "CATEGORYNAME") return chart_category_label(slots, index);
  if (field == "SERIESNAME") return std::string(slot.series->name.value_or(""));
  const double value = chart_point_finite_value(slot, index).value_or(0);
  if (field == "VALUE") {
    if (number_format)
      if (auto text = format_chart_number(value, *number_format)) return *text;
    return chart_number_text(value);
  }
  if (field == "PERCENTAGE") {
    const double share = category_total > 0 ? value / category_total : 0;
    if (number_format)
      if (auto text = format_chart_number(share, *number_format)) return *text;
    return chart_percent_text(share);
  }
  return std::string();
}

}  // namespace velmora::drawingml::chart
