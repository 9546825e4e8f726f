#pragma once
// Adjust guide values of a preset geometry: guide name to value, the DrawingML
// guide value divided by 100000, lengths and angles alike (an adj of 25000 is
// 0.25; 270 degrees is 162.0). std::string compares its bytes as unsigned
// char, so iteration order is ascending byte order of the names, a prefix
// first. Lookups take a std::string_view.
#include <functional>
#include <map>
#include <string>

namespace velmora::pptx::model {

using AdjustValueMap = std::map<std::string, double, std::less<>>;

}  // namespace velmora::pptx::model
