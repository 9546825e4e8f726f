#pragma once
// Adjust values of preset shapes: the map the builders read, the rule that
// defaults and bounds each guide, and the default guide values per preset.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmora::drawingml {

struct AdjustNameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const noexcept {
    return std::hash<std::string_view>{}(name);
  }
};

// Guide name -> value. Values are DrawingML guide values divided by 100000,
// lengths and angles alike (an adj of 25000 is 0.25; 270 degrees is 162.0).
using AdjustMap = std::unordered_map<std::string, double, AdjustNameHash, std::equal_to<>>;

// Plain lookup by exact name; no default is applied.
std::optional<double> lookup_adjust_value(const AdjustMap& map, std::string_view name);

// The value of a guide, or the fallback when it is absent, NaN or infinite.
double adjust_or_default(const AdjustMap& map, std::string_view name, double fallback);

// min(max(v, lo), hi): when lo > hi the result is hi.
double clamp_adjust(double v, double lo, double hi);

// The default guide values of a preset, by exact name; empty for names that
// have no guides and for names that are not presets.
AdjustMap default_adjust_values(std::string_view preset);

}  // namespace velmora::drawingml
