#include "raster/paint/shadow_pixels.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace velmora::raster {
namespace {

TEST(ShadowBlurRadius, HalfTheScaledBlurRounded) {
  struct Case {
    float scale, blur;
    std::uint32_t radius;
  };
  const Case cases[] = {
      {2, 3, 3},      {2, 1, 1},  {2, 0.4f, 0},
      {1, 1, 0},      {1, 0, 0},  {1, 3, 2},
      {1, 1e9f, 128}, {1, -4, 0}, {1, std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(shadow_blur_radius(c.scale, c.blur), c.radius) << c.scale << " " << c.blur;
}

TEST(ColorizeShadow, KeepsCoverageOnly) {
  // Shadow colour #204060 at half alpha over: opaque red, half-covered blue,
  // and nothing.
  const RgbaColor color{0x20 / 255.0f, 0x40 / 255.0f, 0x60 / 255.0f, 0.5f};
  std::vector<std::uint32_t> pixels = {0xFFFF0000u, 0x800000FFu, 0};
  colorize_shadow(pixels, color);
  // 255 x 0.5 = 127.5 -> 128; 128 x 0.5 = 64.
  EXPECT_EQ(pixels[0], 0x80102030u);
  EXPECT_EQ(pixels[1], 0x40081018u);
  EXPECT_EQ(pixels[2], 0u);
  std::vector<std::uint32_t> opaque = {0xFF123456u};
  colorize_shadow(opaque, RgbaColor{1, 0, 0, 1});
  EXPECT_EQ(opaque[0], 0xFFFF0000u);
}

TEST(ChargeShadowArea, LimitIsInclusive) {
  std::uint64_t used = 0;
  EXPECT_TRUE(charge_shadow_area(used, default_shadow_area_limit, 134'217'727));
  EXPECT_TRUE(charge_shadow_area(used, default_shadow_area_limit, 1));
  EXPECT_EQ(used, 134'217'728u);
  auto over = charge_shadow_area(used, default_shadow_area_limit, 1);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "shadows cover more than 134217728px on one slide");
}

}  // namespace
}  // namespace velmora::raster
