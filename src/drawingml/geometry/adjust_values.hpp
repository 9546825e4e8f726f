#pragma once
// Adjust values of preset shapes: the map the builders read, the rule that
// defaults and bounds each guide, and the default guide values per preset.
#include <optional>
#include <string_view>

#include "pptx/model/adjust_values.hpp"

namespace velmora::drawingml {

// The builders read the model's own adjust value map.
using pptx::model::AdjustValueMap;

// Plain lookup by exact name; no default is applied.
std::optional<double> lookup_adjust_value(const AdjustValueMap& map, std::string_view name);

// The value of a guide, or the fallback when it is absent, NaN or infinite.
double adjust_or_default(const AdjustValueMap& map, std::string_view name, double fallback);

// min(max(v, lo), hi): when lo > hi the result is hi.
double clamp_adjust(double v, double lo, double hi);

// The default guide values of a preset, by exact name; empty for names that
// have no guides and for names that are not presets.
AdjustValueMap default_adjust_values(std::string_view preset);

}  // namespace velmora::drawingml
