#include "drawingml/style/auto_number.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

namespace velmora::drawingml {

namespace {

constexpr std::uint32_t kMaxStart = 32767;
constexpr std::uint32_t kMaxShown = 52767;

// True when every character is Unicode white space (so also for "").
bool only_white_space(std::string_view text) {
  std::int32_t i = 0;
  const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  while (i < length) {
    UChar32 c;
    U8_NEXT(text.data(), i, length, c);
    if (c < 0 || !u_isUWhiteSpace(c)) return false;
  }
  return true;
}

// The digits of `n` in a numbering base, or nothing for an unknown base.
std::optional<std::string> digits_in(std::string_view base, std::uint32_t n) {
  if (base == "arabic") return std::to_string(n);
  if (base == "alphaLc") return alpha_number_label(n, false);
  if (base == "alphaUc") return alpha_number_label(n, true);
  if (base == "romanLc") return roman_number_label(n, false);
  if (base == "romanUc") return roman_number_label(n, true);
  return std::nullopt;
}

// A scheme name is a base followed by one of these suffixes, tried in order.
struct Suffix {
  std::string_view name, before, after;
};
constexpr Suffix kSuffixes[] = {
    {"ParenBoth", "(", ")"},
    {"ParenR", "", ")"},
    {"Period", "", "."},
    {"Plain", "", ""},
};

AutoNumberLabel number_label(std::string_view scheme, std::uint32_t n) {
  for (const Suffix& suffix : kSuffixes) {
    if (!scheme.ends_with(suffix.name)) continue;
    auto digits = digits_in(scheme.substr(0, scheme.size() - suffix.name.size()), n);
    if (!digits) break;
    return NumberedLabel{std::string(suffix.before) + *digits + std::string(suffix.after), n};
  }
  return NumberOnlyLabel{n};
}

}  // namespace

AutoNumberLabel next_auto_number_label(AutoNumberCounters& counters, const std::optional<pptx::model::Bullet>& bullet,
                                       std::uint32_t level, bool has_text) {
  if (!has_text) return NoLabel{};
  const std::size_t l = std::min<std::uint32_t>(level, 8);
  std::fill(counters.current.begin() + l + 1, counters.current.end(), 0);
  std::fill(counters.start.begin() + l + 1, counters.start.end(), 0);
  std::uint32_t& current = counters.current[l];
  std::uint32_t& start = counters.start[l];

  const auto* number = bullet ? std::get_if<pptx::model::BulletAutoNumber>(&*bullet) : nullptr;
  if (!number) {
    current = start = 0;
    const auto* character = bullet ? std::get_if<pptx::model::BulletCharacter>(&*bullet) : nullptr;
    if (character && !only_white_space(character->value)) return CharacterLabel{character->value};
    return NoLabel{};
  }

  const std::uint32_t s = number->startAt == 0 ? 1 : std::min(number->startAt, kMaxStart);
  if (current == 0 || (number->restart && start != s)) {
    current = start = s;
  } else {
    if (current != std::numeric_limits<std::uint32_t>::max()) ++current;
    if (current == s) start = s;
  }
  return number_label(number->scheme, std::min(current, kMaxShown));
}

std::string alpha_number_label(std::uint32_t n, bool upper_case) {
  std::string out;
  if (n == 0) return out;
  const char a = upper_case ? 'A' : 'a';
  std::uint32_t d;
  do {
    d = n - 1;
    out.push_back(static_cast<char>(a + d % 26));
    n = d / 26;
  } while (d >= 26);
  std::reverse(out.begin(), out.end());
  return out;
}

std::string roman_number_label(std::uint32_t n, bool upper_case) {
  static constexpr std::pair<std::uint32_t, std::string_view> kNumerals[] = {
      {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
      {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"},
  };
  std::string out;
  for (const auto& [value, letters] : kNumerals)
    for (; n >= value; n -= value) out += letters;
  if (upper_case)
    for (char& c : out) c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace velmora::drawingml
