// Attribute rules, colours, fills, outlines, effects and style references.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "pptx/content/readers.hpp"

namespace {

using namespace velmora::pptx;
using namespace velmora::pptx::content;
using velmora::testing::parse_snippet;

TEST(ContentConventions, IntegerNumberAndBooleanRules) {
  EXPECT_EQ(parse_u32("+12"), 12u);
  for (const char* bad : {" 12", "12.0", "1e3", "", "-5", "+", "4294967296"}) EXPECT_FALSE(parse_u32(bad)) << bad;
  EXPECT_EQ(parse_u32("4294967295"), 4294967295u);
  EXPECT_EQ(parse_emu("1000000000000000"), 1000000000000000);
  EXPECT_EQ(parse_emu("-1000000000000000"), -1000000000000000);
  EXPECT_FALSE(parse_emu("1000000000000001"));
  EXPECT_EQ(parse_i64("-9223372036854775808"), INT64_MIN);
  EXPECT_FALSE(parse_i64("9223372036854775808"));
  EXPECT_EQ(parse_number("+1.5e2"), 150.0);
  EXPECT_TRUE(std::isinf(*parse_number("-Infinity")));
  EXPECT_TRUE(std::isnan(*parse_number("NaN")));
  EXPECT_FALSE(parse_finite("inf"));
  for (const char* bad : {"+-1", "1,5", "0x10", "nan(1)", " 1", "1%"}) EXPECT_FALSE(parse_number(bad)) << bad;
  EXPECT_TRUE(is_true_text("on"));
  for (const char* no : {"TRUE", "yes", "0", ""}) EXPECT_FALSE(is_true_text(no)) << no;
}

TEST(ContentConventions, IntegerRangesAtBothEnds) {
  const std::pair<const char*, std::optional<std::int32_t>> i32[] = {{"-2147483648", INT32_MIN},
                                                                     {"2147483647", INT32_MAX},
                                                                     {"-2147483649", std::nullopt},
                                                                     {"2147483648", std::nullopt},
                                                                     {"-0", 0},
                                                                     {"+000000000000000000000042", 42},
                                                                     {"-", std::nullopt},
                                                                     {"1-2", std::nullopt}};
  for (const auto& [text, value] : i32) EXPECT_EQ(parse_i32(text), value) << text;
  const std::pair<const char*, std::optional<std::int64_t>> i64[] = {
      {"9223372036854775807", INT64_MAX},     {"-9223372036854775809", std::nullopt},
      {"18446744073709551615", std::nullopt}, {"18446744073709551616", std::nullopt},
      {"99999999999999999999", std::nullopt}, {"00000000000000000000000", 0},
      {"9999999999999999999", std::nullopt},  {"-00000000000000000000009223372036854775808", INT64_MIN}};
  for (const auto& [text, value] : i64) EXPECT_EQ(parse_i64(text), value) << text;
}

// The short decimal forms are converted without the general routine; the
// result must be the general routine's to the last bit, the sign of zero
// included, and every other form must still parse.
TEST(ContentConventions, PlainDecimalsMatchTheGeneralConversion) {
  const auto general = [](std::string_view text) {
    const std::string copy(text);
    char* end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    EXPECT_EQ(end, copy.c_str() + copy.size()) << text;
    return v;
  };
  const auto same_bits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  std::vector<std::string> texts = {
      "0", "-0", "-0.000", "1800", "0.1", "0.3", "-12.5", "0.15", "9.95", "123456789012345", "1.23456789012345"};
  // Random digit strings of every length the short path takes, with the
  // point at every place.
  std::uint64_t seed = 0x9E3779B97F4A7C15u;
  for (int length = 1; length <= kPlainDecimalDigits; ++length) {
    for (int point = 0; point < length; ++point) {
      std::string text = (seed & 1) ? "-" : "";
      for (int i = 0; i < length; ++i) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        if (i == point && point > 0) text += '.';
        text += static_cast<char>('0' + (seed >> 33) % 10);
      }
      texts.push_back(text);
    }
  }
  for (const std::string& text : texts) {
    const auto plain = parse_plain_decimal(text);
    ASSERT_TRUE(plain) << text;
    EXPECT_TRUE(same_bits(*plain, general(text))) << text;
    EXPECT_TRUE(same_bits(*parse_number(text), *plain)) << text;
  }
  // Forms the short path leaves to the general one.
  for (const char* text :
       {"1234567890123456", "0.1234567890123456", "1.", ".5", "-.5", "1e3", "+1", "inf", "1.2.3", "", "-", ".", "--1",
        "1-", "1.-5", "12a", "123456789012345678901234567890", "1.234567890123456789012"}) {
    EXPECT_FALSE(parse_plain_decimal(text)) << text;
  }
  for (const char* text : {"1234567890123456", "0.1234567890123456", "1.", ".5", "-.5", "1e3", "-1E-3"})
    EXPECT_TRUE(same_bits(*parse_number(text), general(text))) << text;
  EXPECT_FALSE(parse_number("1.2.3"));
}

struct ColorCase {
  const char* xml;
  std::optional<std::string> rgb;
  std::optional<std::string> theme;
};

TEST(ContentColor, KindsAndTables) {
  const ColorCase cases[] = {
      {R"(<a:srgbClr xmlns:a="x" val="ff0000"/>)", "ff0000", std::nullopt},
      {R"(<srgbClr val="00FF00"/>)", "00FF00", std::nullopt},
      {R"(<x:srgbClr val="0000FF"/>)", "0000FF", std::nullopt},
      {R"(<a:srgbClr/>)", std::nullopt, std::nullopt},
      {R"(<a:schemeClr val="tx1"/>)", std::nullopt, "text1"},
      {R"(<a:schemeClr val="bg2"/>)", std::nullopt, "background2"},
      {R"(<a:schemeClr val="accent3"/>)", std::nullopt, "accent3"},
      {R"(<a:schemeClr val="phClr"/>)", std::nullopt, "phClr"},
      {R"(<a:sysClr val="windowText" lastClr="1F1F1F"/>)", "1F1F1F", std::nullopt},
      {R"(<a:sysClr val="window"/>)", "FFFFFF", std::nullopt},
      {R"(<a:sysClr val="highlight"/>)", "0078D7", std::nullopt},
      {R"(<a:sysClr val="scrollBar"/>)", std::nullopt, std::nullopt},
      {R"(<a:prstClr val="green"/>)", "008000", std::nullopt},
      {R"(<a:prstClr val="Red"/>)", std::nullopt, std::nullopt},
      {R"(<a:prstClr val="aliceBlue"/>)", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto color = read_color(parse_snippet(c.xml));
    ASSERT_TRUE(color) << c.xml;
    EXPECT_EQ(color->rgb, c.rgb) << c.xml;
    EXPECT_EQ(color->themeColor, c.theme) << c.xml;
    EXPECT_FALSE(color->autoColor) << c.xml;
  }
  EXPECT_FALSE(read_color(parse_snippet(R"(<a:scrgbClr r="0" g="0" b="0"/>)")));
}

TEST(ContentColor, TintAndShadeHex) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"75000", "BF"},          {"50000", "80"},      {"0", "00"},           {"100000", "FF"},
      {"100001", std::nullopt}, {"-1", std::nullopt}, {"50%", std::nullopt}, {"x", std::nullopt},
  };
  for (const auto& [val, hex] : cases) {
    auto color = read_color(parse_snippet(std::string(R"(<a:schemeClr val="accent1"><a:tint val=")") + val +
                                          R"("/><a:shade val=")" + val + R"("/></a:schemeClr>)"));
    EXPECT_EQ(color->themeTint, hex) << val;
    EXPECT_EQ(color->themeShade, hex) << val;
  }
}

TEST(ContentColor, PercentageTransforms) {
  auto color = read_color(
      parse_snippet(R"(<a:srgbClr val="000000"><a:lumMod val=" 75% "/><a:lumMod val="10000"/><a:lumOff val="-25000"/>)"
                    R"(<a:satMod val="1000000"/><a:alpha val="1000001"/><a:hueOff val="5"/></a:srgbClr>)"));
  EXPECT_EQ(color->luminanceModulation, 0.75);
  EXPECT_FALSE(color->luminanceOffset);
  EXPECT_EQ(color->saturationModulation, 10.0);
  EXPECT_FALSE(color->alpha);
  EXPECT_EQ(read_transform_fraction(parse_snippet(R"(<a:alpha val="75000"/>)")), 0.75);
  // Whatever its prefix, the first transform of a name is the one read.
  auto first = read_color(
      parse_snippet(R"(<a:schemeClr val="tx1"><x:shade val="0"/><a:tint val="100000"/><a:shade val="100000"/>)"
                    R"(<x:tint val="0"/><x:alpha val="x"/><a:alpha val="50000"/></a:schemeClr>)"));
  EXPECT_EQ(first->themeTint, "FF");
  EXPECT_EQ(first->themeShade, "00");
  EXPECT_FALSE(first->alpha);
}

TEST(ContentColor, FirstChildColourSkipsOtherKinds) {
  auto fill = read_fill(parse_snippet(R"(<a:solidFill><a:scrgbClr/><a:srgbClr val="123456"/></a:solidFill>)"));
  ASSERT_TRUE(fill && fill->color);
  EXPECT_EQ(fill->color->rgb, "123456");
  auto empty = read_fill(parse_snippet(R"(<a:solidFill><a:scrgbClr/></a:solidFill>)"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->type, "solid");
  EXPECT_FALSE(empty->color);
}

TEST(ContentFill, FillKindsAndGradients) {
  EXPECT_FALSE(read_fill(parse_snippet(R"(<a:pattFill prst="pct5"/>)")));
  EXPECT_EQ(read_fill(parse_snippet("<a:noFill/>"))->type, "none");
  EXPECT_EQ(read_fill(parse_snippet("<a:grpFill/>"))->type, "group");
  EXPECT_EQ(read_fill(parse_snippet("<a:blipFill/>"))->type, "picture");

  const std::pair<const char*, const char*> types[] = {{R"(<a:path path="circle"/>)", "radial"},
                                                       {R"(<a:path path="rect"/>)", "rectangular"},
                                                       {R"(<a:path path="shape"/>)", "path"},
                                                       {"<a:path/>", "linear"},
                                                       {"", "linear"}};
  for (const auto& [inner, type] : types) {
    auto fill = read_fill(parse_snippet(std::string("<a:gradFill>") + inner + "</a:gradFill>"));
    EXPECT_EQ(fill->gradient->type, type) << inner;
  }
  const std::pair<const char*, std::optional<double>> angles[] = {
      {"5400000", 90.0}, {"27000000", 450.0}, {"x", std::nullopt}};
  for (const auto& [ang, deg] : angles) {
    auto fill = read_fill(parse_snippet(std::string(R"(<a:gradFill><a:lin ang=")") + ang + R"("/></a:gradFill>)"));
    EXPECT_EQ(fill->gradient->angle, deg) << ang;
  }

  const std::string dropped = R"(<a:gradFill><a:gsLst><a:gs pos="100001"><a:srgbClr val="1"/></a:gs>)"
                              R"(<a:gs pos="-1"><a:srgbClr val="2"/></a:gs><a:gs pos="0"/></a:gsLst></a:gradFill>)";
  auto fill = read_fill(parse_snippet(dropped));
  EXPECT_EQ(fill->type, "gradient");
  EXPECT_TRUE(fill->gradient->stops.empty());
  auto ln = parse_snippet("<a:ln>" + dropped + "</a:ln>");
  EXPECT_FALSE(read_outline(ln).gradient);
}

TEST(ContentFill, FirstGradientStopColour) {
  auto children = [](const std::string& stops) {
    return parse_snippet("<a:gradFill><a:gsLst>" + stops + "</a:gsLst></a:gradFill>").children;
  };
  EXPECT_EQ(first_gradient_stop_color(children(R"(<a:gs pos="50000"><a:srgbClr val="FF0000"/></a:gs>)"
                                               R"(<a:gs pos="0"><a:srgbClr val="0000FF"/></a:gs>)"))
                ->rgb,
            "0000FF");
  EXPECT_EQ(first_gradient_stop_color(children(R"(<a:gs pos="0"><a:srgbClr val="A"/></a:gs>)"
                                               R"(<a:gs pos="0"><a:srgbClr val="B"/></a:gs>)"))
                ->rgb,
            "A");
  EXPECT_FALSE(first_gradient_stop_color(children("")));
}

TEST(ContentFill, Outlines) {
  auto none = read_outline(parse_snippet(R"(<a:ln w="12700"><a:noFill/></a:ln>)"));
  EXPECT_EQ(none, model::ShapeOutline{});
  auto ln = read_outline(parse_snippet(
      R"(<a:ln w="12700" cap="rnd"><a:solidFill><a:schemeClr val="tx2"/></a:solidFill><a:prstDash val="dash"/>)"
      R"(<a:miter lim="800000"/><a:round/><a:headEnd/><a:tailEnd type="arrow" w="lg" len="sm"/></a:ln>)"));
  EXPECT_EQ(ln.width, 12700.0);
  EXPECT_EQ(ln.color->themeColor, "text2");
  EXPECT_EQ(ln.style, "dash");
  EXPECT_EQ(ln.cap, "rnd");
  EXPECT_EQ(ln.join, "miter");
  EXPECT_EQ(ln.headEnd, (model::LineEnd{"none", std::nullopt, std::nullopt}));
  EXPECT_EQ(ln.tailEnd, (model::LineEnd{"arrow", "lg", "sm"}));
  EXPECT_FALSE(read_outline(parse_snippet(R"(<a:ln w="wide"/>)")).width);
}

RelationshipList media_relationships() {
  return {
      {"rId1", "image", "../media/image1.png", model::TargetMode::internal, "ppt/media/image1.png"},
      {"rId2", "image", "../media/image2.svg", model::TargetMode::internal, "ppt/media/image2.svg"},
      {"rId3", "image", "http://example.com/a.png", model::TargetMode::external, std::nullopt},
  };
}

std::string blip(const std::string& embed, const std::string& svg,
                 const std::string& uri = "{96DAC541-7B7A-43D3-8B79-37D633B846F1}") {
  std::string s = "<a:blipFill><a:blip" + (embed.empty() ? "" : " r:embed=\"" + embed + "\"") + ">";
  if (!svg.empty())
    s += "<a:extLst><a:ext uri=\"" + uri + "\"><asvg:svgBlip r:embed=\"" + svg + "\"/></a:ext></a:extLst>";
  return s + "</a:blip></a:blipFill>";
}

TEST(ContentFill, BlipChoosesRasterUnlessItDoesNotResolve) {
  const auto rels = media_relationships();
  struct Case {
    std::string xml;
    std::optional<std::string> id;
  } cases[] = {
      {blip("rId1", "rId2"), "rId1"},
      {blip("rId9", "rId2"), "rId2"},
      {blip("", "rId9"), "rId9"},
      {blip("rId3", "rId9"), "rId3"},
      {blip("rId9", "rId2", "{96dac541-7b7a-43d3-8b79-37d633b846f}"), "rId9"},
      {"<a:blipFill><a:blip/></a:blipFill>", std::nullopt},
      {"<a:blipFill/>", std::nullopt},
  };
  for (const auto& c : cases) {
    auto fill = read_blip_fill(parse_snippet(c.xml), rels);
    EXPECT_EQ(fill ? fill->relationshipId : std::nullopt, c.id) << c.xml;
  }
  auto external = read_blip_fill(parse_snippet(blip("rId3", "")), rels);
  EXPECT_EQ(external->relationshipId, "rId3");
  EXPECT_FALSE(external->mediaPartPath);
  EXPECT_EQ(read_blip_fill(parse_snippet(blip("rId1", "")), {})->relationshipId, "rId1");
}

TEST(ContentFill, PictureFillCropStretchAndTile) {
  auto fill = read_blip_fill(
      parse_snippet(R"(<a:blipFill><a:blip r:embed="rId1"/><a:srcRect l="25000" t="10.5" r="-3" b="2147483648"/>)"
                    R"(<a:stretch><a:fillRect l="1" b="2"/></a:stretch></a:blipFill>)"),
      media_relationships());
  EXPECT_EQ(fill->mediaPartPath, "ppt/media/image1.png");
  EXPECT_EQ(fill->crop, (model::PictureCrop{25000, 0, -3, 0}));
  EXPECT_EQ(fill->fillRect, (model::PictureCrop{1, 0, 0, 2}));
  EXPECT_FALSE(fill->tile);

  const std::pair<const char*, double> scales[] = {{R"(sx="50000")", 0.5},
                                                   {R"(sx="-100000")", 1.0},
                                                   {"", 1.0},
                                                   {R"(sx="10000001")", 1.0},
                                                   {R"(sx=" 200000 ")", 2.0}};
  for (const auto& [attrs, sx] : scales) {
    auto tiled = read_blip_fill(
        parse_snippet(std::string(R"(<a:blipFill><a:blip r:embed="rId1"/><a:tile )") + attrs + "/></a:blipFill>"),
        media_relationships());
    ASSERT_TRUE(tiled->tile) << attrs;
    EXPECT_EQ(tiled->tile->scaleX, sx) << attrs;
    EXPECT_EQ(tiled->tile->scaleY, 1.0) << attrs;
  }
}

TEST(ContentEffects, OuterShadow) {
  auto children = [](const std::string& inner) { return parse_snippet("<p:spPr>" + inner + "</p:spPr>").children; };
  EXPECT_FALSE(read_shape_effects(children("<a:solidFill/>")));
  auto bare = read_shape_effects(children("<a:effectLst><a:glow/></a:effectLst>"));
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->outerShadow);

  auto defaults = read_shape_effects(children(R"(<a:effectLst><a:outerShdw blurRad="-5" dist="x"/></a:effectLst>)"));
  EXPECT_EQ(defaults->outerShadow, model::OuterShadow{});

  auto shadow =
      read_shape_effects(
          children(
              R"(<a:effectLst><a:outerShdw blurRad="40000" dist="23000" dir="-5400000" rotWithShape="0" sx="-100000")"
              R"( sy="3000000000" algn="ctr"><a:srgbClr val="000000"><a:alpha val="35000"/></a:srgbClr></a:outerShdw>)"
              R"(</a:effectLst>)"))
          ->outerShadow;
  EXPECT_EQ(shadow->blurRadius, 40000);
  EXPECT_EQ(shadow->distance, 23000);
  EXPECT_EQ(shadow->direction, -5400000);
  EXPECT_FALSE(shadow->rotateWithShape);
  EXPECT_EQ(shadow->scaleX, -1.0);
  EXPECT_EQ(shadow->scaleY, 1.0);
  EXPECT_EQ(shadow->alignment, "ctr");
  EXPECT_EQ(shadow->color->alpha, 0.35);

  const std::pair<const char*, bool> rot[] = {
      {"1", true}, {"true", true}, {"0", false}, {"false", false}, {"no", true}};
  for (const auto& [value, expected] : rot) {
    auto e = read_shape_effects(children(std::string(R"(<a:effectLst><a:outerShdw rotWithShape=")") + value +
                                         R"(" algn="CTR" sx="50%"/></a:effectLst>)"));
    EXPECT_EQ(e->outerShadow->rotateWithShape, expected) << value;
    EXPECT_EQ(e->outerShadow->alignment, "b");
    EXPECT_EQ(e->outerShadow->scaleX, 1.0);
  }
}

TEST(ContentEffects, BlipEffects) {
  auto effect = [](const char* xml) { return read_blip_effects(parse_snippet(xml)); };
  EXPECT_EQ(std::get<model::BlipLuminance>(*effect(R"(<a:lum bright="150000" contrast="-70000"/>)")).brightness, 1.0);
  EXPECT_EQ(std::get<model::BlipLuminance>(*effect(R"(<a:lum bright="150000" contrast="-70000"/>)")).contrast, -0.7);
  EXPECT_EQ(std::get<model::BlipLuminance>(*effect("<a:lum/>")).brightness, 0.0);
  EXPECT_EQ(std::get<model::BlipBiLevel>(*effect(R"(<a:biLevel thresh="100001"/>)")).threshold, 0.5);
  EXPECT_EQ(std::get<model::BlipBiLevel>(*effect(R"(<a:biLevel thresh="25000"/>)")).threshold, 0.25);
  EXPECT_EQ(std::get<model::BlipAlpha>(*effect("<a:alphaModFix/>")).amount, 1.0);
  EXPECT_TRUE(std::holds_alternative<model::BlipGrayscale>(*effect("<a:grayscl/>")));
  auto duo = std::get<model::BlipDuotone>(*effect(R"(<a:duotone><a:prstClr val="black"/></a:duotone>)"));
  EXPECT_EQ(duo.shadow->rgb, "000000");
  EXPECT_FALSE(duo.highlight);
  auto change = std::get<model::BlipColorChange>(*effect(
      R"(<a:clrChange useA="0"><a:clrFrom><a:srgbClr val="1"/></a:clrFrom><a:clrTo><a:srgbClr val="2"/></a:clrTo></a:clrChange>)"));
  EXPECT_EQ(change.from->rgb, "1");
  EXPECT_EQ(change.to->rgb, "2");
  EXPECT_FALSE(change.useAlpha);
  EXPECT_TRUE(std::get<model::BlipColorChange>(*effect("<a:clrChange/>")).useAlpha);
  EXPECT_FALSE(effect("<a:extLst/>"));
}

TEST(ContentEffects, StyleReferencesAndDisabledFlags) {
  const std::pair<const char*, std::uint32_t> idx[] = {{"-1", 0}, {"4294967295", 4294967295u}, {"4294967296", 0}};
  for (const auto& [text, expected] : idx)
    EXPECT_EQ(read_style_reference(parse_snippet(std::string(R"(<a:fillRef idx=")") + text + "\"/>")).index, expected);

  auto sp_pr = [](const std::string& inner) { return parse_snippet("<p:spPr>" + inner + "</p:spPr>"); };
  const auto read_style_references = [](const xml::XmlElement* style, const xml::XmlElement* properties) {
    model::Boxed<model::ShapeStyle> out;
    read_style_references_into(style, properties, out);
    return out;
  };
  auto only_line =
      read_style_references(nullptr, &static_cast<const xml::XmlElement&>(sp_pr("<a:ln><a:noFill/></a:ln>")));
  ASSERT_TRUE(only_line);
  EXPECT_TRUE(only_line->lineDisabled);
  EXPECT_FALSE(only_line->fillDisabled || only_line->fill || only_line->line || only_line->fontColor);
  auto solid = sp_pr("<a:solidFill/>");
  EXPECT_FALSE(read_style_references(nullptr, &solid));
  auto patt = sp_pr("<a:ln><a:solidFill/></a:ln><a:pattFill/>");
  auto patt_style = read_style_references(nullptr, &patt);
  EXPECT_TRUE(patt_style && patt_style->fillDisabled && !patt_style->lineDisabled);
  auto bad_gradient = sp_pr("<a:ln><a:gradFill><a:gsLst/></a:gradFill></a:ln>");
  EXPECT_TRUE(read_style_references(nullptr, &bad_gradient)->lineDisabled);

  auto style =
      parse_snippet(R"(<p:style><a:lnRef idx="2"><a:schemeClr val="accent1"/></a:lnRef><a:fillRef idx="1"/>)"
                    R"(<a:effectRef idx="0"/><a:fontRef idx="minor"><a:schemeClr val="lt1"/></a:fontRef></p:style>)");
  auto refs = read_style_references(&style, nullptr);
  EXPECT_EQ(refs->line->index, 2u);
  EXPECT_EQ(refs->line->color->themeColor, "accent1");
  EXPECT_EQ(refs->fill->index, 1u);
  EXPECT_FALSE(refs->fill->color);
  EXPECT_EQ(refs->fontColor->themeColor, "lt1");
}

}  // namespace
