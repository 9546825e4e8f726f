// Attribute value rules shared by every slide content reader.
#include <charconv>
#include <cmath>
#include <limits>

#include "pptx/content/readers.hpp"

namespace velmora::pptx::content {

namespace {

// Digits only after an optional sign; `allow_minus` for signed kinds.
template <class T>
std::optional<T> parse_integer(std::string_view text, bool allow_minus) {
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    if (text.front() == '-') {
      if (!allow_minus) return std::nullopt;
      negative = true;
    }
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  // Accumulate towards the sign so the most negative value fits.
  T value = 0;
  for (char c : text) {
    const T digit = static_cast<T>(c - '0');
    if (negative) {
      if (value < (std::numeric_limits<T>::min() + digit) / 10) return std::nullopt;
      value = static_cast<T>(value * 10 - digit);
    } else {
      if (value > (std::numeric_limits<T>::max() - digit) / 10) return std::nullopt;
      value = static_cast<T>(value * 10 + digit);
    }
  }
  return value;
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::optional<std::int64_t> parse_i64(std::string_view text) { return parse_integer<std::int64_t>(text, true); }
std::optional<std::int32_t> parse_i32(std::string_view text) { return parse_integer<std::int32_t>(text, true); }
std::optional<std::uint32_t> parse_u32(std::string_view text) { return parse_integer<std::uint32_t>(text, false); }

std::optional<std::int64_t> parse_emu(std::string_view text) {
  auto v = parse_i64(text);
  if (!v || *v > kMaxEmuMagnitude || *v < -kMaxEmuMagnitude) return std::nullopt;
  return v;
}

std::optional<double> parse_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text.front() == '+') {
    text.remove_prefix(1);
    // "+-1" and "++1" are not numbers.
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  }
  // Only decimal forms and the inf/nan words: from_chars in general format
  // also takes "nan(...)", which is refused here.
  for (char c : text)
    if (c == '(' || c == ')') return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (end != text.data() + text.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Overflow to infinity or underflow towards zero: keep the IEEE result.
    return std::strtod(std::string(text).c_str(), nullptr);
  }
  if (ec != std::errc()) return std::nullopt;
  return value;
}

std::optional<double> parse_finite(std::string_view text) {
  auto v = parse_number(text);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  return text;
}

bool is_true_text(std::string_view text) { return text == "1" || text == "on" || text == "true"; }

std::optional<std::string> resolved_target_of(const RelationshipList& relationships, std::string_view id) {
  for (const model::Relationship& r : relationships)
    if (r.id == id) return r.resolvedTarget;
  return std::nullopt;
}

}  // namespace velmora::pptx::content
