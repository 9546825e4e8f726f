#include "drawingml/geometry/shade_color.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::drawingml {
namespace {

TEST(ShadeHexColor, MovesChannelsAFifthTowardsBlackOrWhite) {
  struct Case {
    PresetFillMode mode;
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {PresetFillMode::LightenLess, "#000000", "#333333"},
      {PresetFillMode::DarkenLess, "#FFFFFF", "#cccccc"},
      {PresetFillMode::DarkenLess, "#FF800080", "#cc660080"},
      {PresetFillMode::LightenLess, "#ffffffAb", "#ffffffAb"},
      {PresetFillMode::Norm, "#FFFFFF", "#FFFFFF"},
      // Texts of any other form stay as they are.
      {PresetFillMode::DarkenLess, "#12345", "#12345"},
      {PresetFillMode::DarkenLess, "#1234567", "#1234567"},
      {PresetFillMode::DarkenLess, "#ggffff", "#ggffff"},
      {PresetFillMode::DarkenLess,
       "#\xc3\xa9"
       "12345",
       "#\xc3\xa9"
       "12345"},
      {PresetFillMode::DarkenLess, "accent1", "accent1"},
  };
  for (const Case& c : cases) {
    std::string color = c.in;
    shade_hex_color(c.mode, color);
    EXPECT_EQ(color, c.out) << c.in;
  }
}

}  // namespace
}  // namespace velmora::drawingml
