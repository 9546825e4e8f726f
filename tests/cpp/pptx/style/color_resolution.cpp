#include "pptx/style/color_resolution.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "pptx/style/theme_defaults.hpp"

namespace velmora::pptx::style {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

model::ColorValue rgb(std::string value) {
  model::ColorValue c;
  c.rgb = std::move(value);
  return c;
}

model::ColorValue scheme(std::string name) {
  model::ColorValue c;
  c.themeColor = std::move(name);
  return c;
}

template <class F>
model::ColorValue with(model::ColorValue c, F change) {
  change(c);
  return c;
}

TEST(ColorResolution, BaseColours) {
  model::Theme mapped = default_theme();
  mapped.colorMap.set("text1", "lt1");
  model::Theme empty_accent = default_theme();
  empty_accent.colorScheme.accent1.clear();

  struct Case {
    model::ColorValue color;
    const model::Theme* theme;
    std::optional<std::string> hex;
  };
  const Case cases[] = {
      {rgb("4472c4"), nullptr, "#4472C4"},
      {rgb("#4472C4"), nullptr, "#4472C4"},
      {rgb("+12345"), nullptr, "#012345"},  // a sign before five digits reads as a number
      {rgb("4472C"), nullptr, std::nullopt},
      {rgb("##4472C4"), nullptr, std::nullopt},
      {rgb("44 2C4"), nullptr, std::nullopt},
      // A literal wins over the theme colour even when it does not parse.
      {with(rgb(""), [](auto& c) { c.themeColor = "accent1"; }), nullptr, std::nullopt},
      {scheme("accent1"), nullptr, "#4472C4"},
      {scheme("tx1"), nullptr, "#000000"},
      {scheme("bg1"), nullptr, "#000000"},
      {scheme("background1"), nullptr, "#FFFFFF"},
      {scheme("phClr"), nullptr, "#000000"},
      {scheme("tx1"), &mapped, "#FFFFFF"},
      // The built-in scheme stands in only for names that find no slot.
      {scheme("accent1"), &empty_accent, std::nullopt},
      {model::ColorValue{}, nullptr, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(resolve_color_hex(c.color, c.theme), c.hex) << c.color.rgb.value_or(c.color.themeColor.value_or("-"));
  EXPECT_EQ(resolve_color_hex(std::optional<model::ColorValue>(), nullptr), std::nullopt);
}

TEST(ColorResolution, Modifiers) {
  struct Case {
    const char* what;
    model::ColorValue color;
    const char* hex;
  };
  const Case cases[] = {
      {"shade 80", with(rgb("FF0000"), [](auto& c) { c.themeShade = "80"; }), "#800000"},
      {"tint 80", with(rgb("000000"), [](auto& c) { c.themeTint = "80"; }), "#7F7F7F"},
      {"shade before tint",
       with(rgb("FF0000"),
            [](auto& c) {
              c.themeShade = "00";
              c.themeTint = "80";
            }),
       "#7F7F7F"},
      {"shade +80 and 0080", with(rgb("FF0000"), [](auto& c) { c.themeShade = "+0080"; }), "#800000"},
      {"shade over a byte", with(rgb("FF0000"), [](auto& c) { c.themeShade = "100"; }), "#FF0000"},
      {"shade with a sign only", with(rgb("FF0000"), [](auto& c) { c.themeShade = "-"; }), "#FF0000"},
      {"lighter 40 %",
       with(rgb("4472C4"),
            [](auto& c) {
              c.luminanceModulation = 0.6;
              c.luminanceOffset = 0.4;
            }),
       "#8FAADC"},
      {"darker 25 %", with(rgb("4472C4"), [](auto& c) { c.luminanceModulation = 0.75; }), "#2F5597"},
      {"lumMod 0.75 lumOff 0.25",
       with(rgb("4472C4"),
            [](auto& c) {
              c.luminanceModulation = 0.75;
              c.luminanceOffset = 0.25;
            }),
       "#7395D3"},
      {"desaturated", with(rgb("4472C4"), [](auto& c) { c.saturationModulation = 0.5; }), "#647BA4"},
      {"negative offset", with(rgb("FF0000"), [](auto& c) { c.luminanceOffset = -0.25; }), "#800000"},
      {"grey keeps no hue", with(rgb("808080"), [](auto& c) { c.saturationModulation = 2.0; }), "#808080"},
      {"offset 0 alone", with(rgb("4472C4"), [](auto& c) { c.luminanceOffset = 0.0; }), "#4472C4"},
      {"unusable factors",
       with(rgb("4472C4"),
            [](auto& c) {
              c.luminanceModulation = -0.5;
              c.saturationModulation = kNaN;
              c.luminanceOffset = kInf;
            }),
       "#4472C4"},
      {"theme colour darkened", with(scheme("accent1"), [](auto& c) { c.luminanceModulation = 0.75; }), "#2F5597"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_color_hex(c.color, nullptr), c.hex) << c.what;
}

TEST(ColorResolution, AlphaDigits) {
  const std::pair<std::optional<double>, const char*> cases[] = {
      {0.5, "#4472C480"},   {1.7, "#4472C4FF"},  {-1.0, "#4472C400"},         {kInf, "#4472C4FF"},
      {-kInf, "#4472C4FF"}, {kNaN, "#4472C4FF"}, {std::nullopt, "#4472C4FF"},
  };
  for (const auto& [alpha, text] : cases)
    EXPECT_EQ(format_color_with_alpha(with(rgb("4472C4"), [&](auto& c) { c.alpha = alpha; }), nullptr), text);
  EXPECT_EQ(format_color_with_alpha(rgb("bad"), nullptr), std::nullopt);
}

TEST(ColorResolution, ReferenceAndPlaceholderColours) {
  model::StyleReference reference{2, with(scheme("accent2"), [](auto& c) {
                                    c.alpha = 0.5;
                                    c.luminanceModulation = 0.75;
                                  })};
  model::ColorValue expected = rgb("C55A11");
  expected.alpha = 0.5;
  EXPECT_EQ(resolve_reference_color(reference, nullptr), expected);
  EXPECT_EQ(resolve_reference_color(model::StyleReference{2, std::nullopt}, nullptr), std::nullopt);
  EXPECT_EQ(resolve_reference_color(model::StyleReference{2, rgb("12")}, nullptr), std::nullopt);

  const model::ColorValue placeholder = with(scheme("phClr"), [](auto& c) {
    c.luminanceModulation = 0.5;
    c.autoColor = true;
  });
  model::ColorValue ref = rgb("ED7D31");
  ref.alpha = 0.25;
  model::ColorValue substituted = rgb("ED7D31");
  substituted.luminanceModulation = 0.5;
  substituted.alpha = 0.25;
  EXPECT_EQ(substitute_placeholder_color(placeholder, ref), substituted);
  // The placeholder's own alpha stays.
  substituted.alpha = 0.8;
  EXPECT_EQ(substitute_placeholder_color(with(placeholder, [](auto& c) { c.alpha = 0.8; }), ref), substituted);
  // Without a reference colour, or for any other colour, nothing changes.
  EXPECT_EQ(substitute_placeholder_color(placeholder, std::nullopt), placeholder);
  EXPECT_EQ(substitute_placeholder_color(scheme("accent1"), ref), scheme("accent1"));
  EXPECT_EQ(substitute_placeholder_color(std::nullopt, ref), std::nullopt);
}

TEST(ColorResolution, FillReferences) {
  const model::ColorValue placeholder = with(scheme("phClr"), [](auto& c) { c.luminanceModulation = 0.5; });
  model::ThemeFormatScheme format;
  format.fills = {model::ShapeFill{"solid", placeholder, std::nullopt},
                  model::ShapeFill{"gradient", std::nullopt,
                                   model::GradientFill{"linear", 90.0, {{0, placeholder}, {100000, rgb("00FF00")}}}},
                  std::nullopt};
  format.backgroundFills = {model::ShapeFill{"solid", rgb("111111"), std::nullopt},
                            model::ShapeFill{"solid", placeholder, std::nullopt}};
  const model::ColorValue accent2 = scheme("accent2");
  model::ColorValue from_reference = rgb("ED7D31");
  from_reference.luminanceModulation = 0.5;

  struct Case {
    std::uint32_t index;
    std::optional<model::ColorValue> color;
    model::ShapeFill fill;
  };
  const Case cases[] = {
      {0, accent2, {"none", std::nullopt, std::nullopt}},
      {1000, accent2, {"none", std::nullopt, std::nullopt}},
      {1, accent2, {"solid", from_reference, std::nullopt}},
      {2,
       accent2,
       {"gradient", std::nullopt, model::GradientFill{"linear", 90.0, {{0, from_reference}, {100000, rgb("00FF00")}}}}},
      // An empty slot and an index past the list: a solid fill of the reference colour.
      {3, accent2, {"solid", rgb("ED7D31"), std::nullopt}},
      {4, accent2, {"solid", rgb("ED7D31"), std::nullopt}},
      {4, std::nullopt, {"solid", std::nullopt, std::nullopt}},
      {1001, accent2, {"solid", rgb("111111"), std::nullopt}},
      {1002, accent2, {"solid", from_reference, std::nullopt}},
      {1002, std::nullopt, {"solid", placeholder, std::nullopt}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(resolve_fill_reference(format, model::StyleReference{c.index, c.color}, nullptr), c.fill) << c.index;
}

}  // namespace
}  // namespace velmora::pptx::style
