#include "pptx/writer/run_properties.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "pptx/style/color_resolution.hpp"
#include "support.hpp"

namespace {

using namespace velmora::pptx;
using namespace velmora::pptx::writer;
using velmora::testing::parse_snippet;
using velmora::testing::rgb_color;
using velmora::testing::xml_text;

model::ColorValue scheme(std::string name) {
  model::ColorValue c;
  c.themeColor = std::move(name);
  return c;
}

TEST(ScaledIntegers, RoundHalfAwayFromZeroAndSaturate) {
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  const struct {
    double value, factor;
    std::int64_t expected;
  } cases[] = {
      {18, 100, 1800},        {10.5, 100, 1050},
      {-0.5, 100, -50},       {30, 1000, 30000},
      {-25, 1000, -25000},    {2.5, 1, 3},
      {-2.5, 1, -3},          {0.49999999999999994, 1, 0},
      {0.25, 100000, 25000},  {90, 60000, 5400000},
      {std::nan(""), 100, 0}, {1e300, 1, max},
      {-1e300, 1, min},       {std::numeric_limits<double>::infinity(), 1, max},
  };
  for (const auto& c : cases) EXPECT_EQ(scaled_integer(c.value, c.factor), c.expected) << c.value << " x " << c.factor;
  EXPECT_EQ(format_signed_integer(0), "0");
  EXPECT_EQ(format_signed_integer(-50), "-50");
  EXPECT_EQ(format_signed_integer(min), "-9223372036854775808");
}

TEST(WriteColor, ExplicitOrSchemeColourWithItsTransforms) {
  model::ColorValue transformed = rgb_color("FF0000");
  transformed.alpha = 0.5;
  transformed.luminanceModulation = 0.75;
  transformed.luminanceOffset = 0.25;
  transformed.saturationModulation = 1.2;
  transformed.themeShade = "80";
  transformed.themeTint = "BF";
  model::ColorValue both = rgb_color("00FF00");
  both.themeColor = "accent1";
  const struct {
    model::ColorValue color;
    std::string prefix, expected;
  } cases[] = {
      {transformed, "a",
       "<a:srgbClr val=\"FF0000\"><a:alpha val=\"50000\"/><a:lumMod val=\"75000\"/><a:lumOff val=\"25000\"/>"
       "<a:satMod val=\"120000\"/><a:tint val=\"74902\"/><a:shade val=\"50196\"/></a:srgbClr>"},
      {scheme("background2"), "a", "<a:schemeClr val=\"bg2\"/>"},
      {scheme("text1"), "a", "<a:schemeClr val=\"tx1\"/>"},
      {scheme("accent1"), "", "<schemeClr val=\"accent1\"/>"},
      {both, "a", "<a:srgbClr val=\"00FF00\"/>"},
      {model::ColorValue{}, "a", "(none)"},
  };
  for (const auto& c : cases) EXPECT_EQ(xml_text(write_color(c.color, c.prefix)), c.expected);
}

TEST(WriteColor, TintAndShadeAcceptOnlyAHexByte) {
  const std::pair<std::string, std::string> cases[] = {
      {"BF", "<a:tint val=\"74902\"/>"},
      {"80", "<a:tint val=\"50196\"/>"},
      {"FF", "<a:tint val=\"100000\"/>"},
      {"0FF", "<a:tint val=\"100000\"/>"},
      {"+bf", "<a:tint val=\"74902\"/>"},
      {"0", "<a:tint val=\"0\"/>"},
      {"zz", ""},
      {"100", ""},
      {"", ""},
      {"+", ""},
      {"-1", ""},
      {"0x10", ""},
  };
  for (const auto& [tint, expected] : cases) {
    model::ColorValue c = scheme("accent2");
    c.themeTint = tint;
    EXPECT_EQ(xml_text(write_color(c, "a")),
              "<a:schemeClr val=\"accent2\"" + (expected.empty() ? "/>" : ">" + expected + "</a:schemeClr>"))
        << tint;
  }
}

TEST(WriteRunProperties, RebuildWritesOnlyWhatTheModelSets) {
  model::RunProperties full;
  full.fontSizePt = 10.5;
  full.spacingPt = -0.5;
  full.baselinePct = 30;
  full.bold = true;
  full.italic = false;
  full.underline = "sng";
  full.caps = model::TextCaps::small;
  full.fontFamily = "Calibri";
  full.color = scheme("text2");
  full.language = "en-US";
  full.hyperlinkRelationshipId = "rId4";
  EXPECT_EQ(xml_text(write_run_properties(full, true, nullptr, nullptr, "a")),
            "<a:rPr b=\"1\" baseline=\"30000\" cap=\"small\" i=\"0\" lang=\"en-US\" spc=\"-50\" sz=\"1050\" u=\"sng\">"
            "<a:solidFill><a:schemeClr val=\"tx2\"/></a:solidFill><a:latin typeface=\"Calibri\"/></a:rPr>");
  // A line break without properties gets no rPr at all; a colour that cannot
  // be written counts as nothing.
  model::RunProperties unwritable;
  unwritable.color = model::ColorValue{};
  EXPECT_EQ(xml_text(write_run_properties({}, true, nullptr, nullptr, "a")), "(none)");
  EXPECT_EQ(xml_text(write_run_properties(unwritable, false, nullptr, nullptr, "a")), "(none)");
}

TEST(WriteRunProperties, PatchKeepsWhatTheModelDoesNotDescribe) {
  model::RunProperties red;
  red.color = rgb_color("FF0000");
  model::RunProperties typeface;
  typeface.fontFamily = "Arial";
  model::RunProperties uncolorable;
  uncolorable.color = model::ColorValue{};
  model::RunProperties gradient_start;
  gradient_start.color = rgb_color("00B050");
  model::RunProperties resolved_start;
  resolved_start.color = rgb_color(style::resolve_color_hex(scheme("accent1"), nullptr).value().substr(1));
  const std::string gradient =
      "<a:gradFill><a:gsLst><a:gs pos=\"100000\"><a:srgbClr val=\"FFFFFF\"/></a:gs>"
      "<a:gs pos=\"0\"><a:srgbClr val=\"00B050\"/></a:gs></a:gsLst></a:gradFill>";
  const struct {
    std::string source;
    model::RunProperties properties;
    bool rebuild;
    std::string expected;
  } cases[] = {
      // absent members remove their attributes; lang and the hyperlink stay
      {"<a:rPr lang=\"de-DE\" b=\"1\" sz=\"1200\"><a:hlinkClick r:id=\"rId2\"/></a:rPr>",
       {},
       false,
       "<a:rPr lang=\"de-DE\"><a:hlinkClick r:id=\"rId2\"/></a:rPr>"},
      // the new fill goes after the outline; every old fill goes
      {"<a:rPr><a:ln w=\"1\"/><a:effectLst/><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill>"
       "<a:highlight><a:srgbClr val=\"FFFF00\"/></a:highlight></a:rPr>",
       red, false,
       "<a:rPr><a:ln w=\"1\"/><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill><a:effectLst/>"
       "<a:highlight><a:srgbClr val=\"FFFF00\"/></a:highlight></a:rPr>"},
      // a gradient that starts with the model's colour stays, also for a break
      {"<a:rPr b=\"1\">" + gradient + "</a:rPr>", gradient_start, true, "<a:rPr>" + gradient + "</a:rPr>"},
      {"<a:rPr><a:gradFill><a:gsLst><a:gs pos=\"0\"><a:schemeClr "
       "val=\"accent1\"/></a:gs></a:gsLst></a:gradFill></a:rPr>",
       resolved_start, false,
       "<a:rPr><a:gradFill><a:gsLst><a:gs pos=\"0\"><a:schemeClr "
       "val=\"accent1\"/></a:gs></a:gsLst></a:gradFill></a:rPr>"},
      {"<a:rPr>" + gradient + "</a:rPr>", red, false,
       "<a:rPr><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:rPr>"},
      // no colour: only solid fills go; an unwritable colour clears them all
      {"<a:rPr><a:noFill/><a:solidFill/></a:rPr>", {}, false, "<a:rPr><a:noFill/></a:rPr>"},
      {"<a:rPr><a:noFill/><a:solidFill/></a:rPr>", uncolorable, false, "<a:rPr/>"},
      // the typeface goes before the East Asian one; an absent one is removed
      {"<a:rPr><a:latin typeface=\"X\"/><a:ea typeface=\"Y\"/></a:rPr>", typeface, false,
       "<a:rPr><a:latin typeface=\"Arial\"/><a:ea typeface=\"Y\"/></a:rPr>"},
      {"<a:rPr><a:latin typeface=\"X\"/><a:ea typeface=\"Y\"/></a:rPr>",
       {},
       false,
       "<a:rPr><a:ea typeface=\"Y\"/></a:rPr>"},
      // a break over an rPr without a gradient is rebuilt from the model
      {"<a:rPr lang=\"de-DE\" b=\"1\"/>", {}, true, "(none)"},
  };
  for (const auto& c : cases) {
    auto source = parse_snippet(c.source);
    EXPECT_EQ(xml_text(write_run_properties(c.properties, c.rebuild, &source, nullptr, "a")), c.expected) << c.source;
  }
}

}  // namespace
