#include "drawingml/geometry/star_presets.hpp"

#include <limits>

namespace velmora::drawingml {

namespace {

constexpr StarParams kStars[] = {
    {4, 0.125, 1.0, 1.0},  {5, 0.19098, 1.05146, 1.10557}, {6, 0.28868, 1.1547, 1.0}, {7, 0.34601, 1.02572, 1.0521},
    {8, 0.375, 1.0, 1.0},  {10, 0.42533, 1.05146, 1.0},    {12, 0.375, 1.0, 1.0},     {16, 0.375, 1.0, 1.0},
    {24, 0.375, 1.0, 1.0}, {32, 0.375, 1.0, 1.0},
};

}  // namespace

std::optional<StarParams> parse_star_preset(std::string_view name) {
  constexpr std::string_view prefix = "star";
  if (name.size() < 5 || !name.starts_with(prefix)) return std::nullopt;
  std::string_view digits = name.substr(prefix.size());
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t count = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (count > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    count = count * 10 + digit;
  }
  for (const StarParams& star : kStars) {
    if (star.points == count) return star;
  }
  return std::nullopt;
}

}  // namespace velmora::drawingml
