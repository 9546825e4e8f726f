#include "raster/picture/effects.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace velmora::raster {
namespace {

using Pixels = std::vector<std::uint8_t>;

Pixels recolored(Pixels pixels, const std::function<void(std::span<std::uint8_t>)>& effect) {
  effect(pixels);
  return pixels;
}

TEST(PictureEffects, PerPixelFormulas) {
  struct Case {
    const char* name;
    std::function<void(std::span<std::uint8_t>)> effect;
    Pixels in, out;
  };
  const Case cases[] = {
      {"grayscale", effect_grayscale, {255, 0, 0, 128}, {76, 76, 76, 128}},
      {"alpha half", [](auto p) { effect_alpha(p, 0.5f); }, {9, 9, 9, 255, 9, 9, 9, 1}, {9, 9, 9, 128, 9, 9, 9, 1}},
      {"alpha clamped", [](auto p) { effect_alpha(p, 3.0f); }, {1, 2, 3, 200}, {1, 2, 3, 200}},
      {"biLevel 0", [](auto p) { effect_bi_level(p, 0.0f); }, {0, 0, 0, 7}, {255, 255, 255, 7}},
      {"biLevel 1",
       [](auto p) { effect_bi_level(p, 1.0f); },
       {255, 255, 255, 9, 255, 255, 254, 9},
       {255, 255, 255, 9, 0, 0, 0, 9}},
      {"luminance identity",
       [](auto p) { effect_luminance(p, 0, 0); },
       {0, 100, 255, 3, 127, 128, 129, 4},
       {0, 100, 255, 3, 127, 128, 129, 4}},
      {"contrast 1", [](auto p) { effect_luminance(p, 0, 1); }, {127, 128, 129, 50}, {0, 128, 255, 50}},
      {"brightness 1", [](auto p) { effect_luminance(p, 1, 0); }, {0, 10, 200, 50}, {255, 255, 255, 50}},
      {"duotone black white",
       [](auto p) { effect_duotone(p, "#000000", "#ffffff"); },
       {255, 0, 0, 128, 0, 0, 0, 255, 255, 255, 255, 255},
       {76, 76, 76, 128, 0, 0, 0, 255, 255, 255, 255, 255}},
      {"duotone ends",
       [](auto p) { effect_duotone(p, "#102030", "40506080"); },
       {0, 0, 0, 255, 255, 255, 255, 255},
       {0x10, 0x20, 0x30, 255, 0x40, 0x50, 0x60, 0x80}},
      {"duotone bad shadow", [](auto p) { effect_duotone(p, "#12345", "#fff"); }, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"colorChange with alpha",
       [](auto p) { effect_color_change(p, "#ffffff", "#ffffff00", true); },
       {255, 255, 255, 255, 255, 255, 255, 128},
       {255, 255, 255, 0, 255, 255, 255, 128}},
      {"colorChange without alpha",
       [](auto p) { effect_color_change(p, "#ffffff", "#ffffff00", false); },
       {255, 255, 255, 255},
       {255, 255, 255, 255}},
      {"colorChange exact match only",
       [](auto p) { effect_color_change(p, "#f00", "#0f0", false); },
       {255, 0, 0, 9, 254, 0, 0, 9},
       {0, 255, 0, 9, 254, 0, 0, 9}},
      {"trailing bytes untouched", effect_grayscale, {255, 0, 0, 128, 255, 0}, {76, 76, 76, 128, 255, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(recolored(c.in, c.effect), c.out) << c.name;
}

TEST(PictureEffects, OrderMatters) {
  const Pixels in = {200, 30, 90, 255};
  const Pixels a = recolored(recolored(in, effect_grayscale), [](auto p) { effect_duotone(p, "#800000", "#00ff00"); });
  const Pixels b = recolored(recolored(in, [](auto p) { effect_duotone(p, "#800000", "#00ff00"); }), effect_grayscale);
  EXPECT_NE(a, b);
}

TEST(ParseEffectColor, FormsAndRefusals) {
  EXPECT_EQ(parse_effect_color("abc"), (EffectColor{0xaa, 0xbb, 0xcc, 255}));
  EXPECT_EQ(parse_effect_color("#abcd"), (EffectColor{0xaa, 0xbb, 0xcc, 0xdd}));
  EXPECT_EQ(parse_effect_color("#A0B0C0"), (EffectColor{0xa0, 0xb0, 0xc0, 255}));
  for (const char* bad : {"", "#", "#12345", "#ggg", "##abc", "1234567"}) EXPECT_FALSE(parse_effect_color(bad)) << bad;
}

}  // namespace
}  // namespace velmora::raster
