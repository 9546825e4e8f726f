#pragma once
// Adjust guide values of a preset geometry: guide name to value (the DrawingML
// value divided by 100000). std::string compares its bytes as unsigned char, so
// iteration order is ascending byte order of the names, a prefix first.
#include <map>
#include <string>

namespace velmora::pptx::model {

using AdjustValueMap = std::map<std::string, double, std::less<>>;

}  // namespace velmora::pptx::model
