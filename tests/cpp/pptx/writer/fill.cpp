#include "pptx/writer/fill.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support.hpp"

namespace {

using namespace velmora::pptx;
using namespace velmora::pptx::writer;
using velmora::testing::rgb_color;
using velmora::testing::xml_text;

model::GradientFill gradient(std::string type, std::optional<double> angle,
                             model::ColorValue second = rgb_color("0000FF")) {
  return {std::move(type), angle, {{0, rgb_color("FF0000")}, {100000.4, std::move(second)}}};
}

const std::string kStops =
    "<a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs><a:gs pos=\"100000\"><a:srgbClr val=\"0000FF\"/></a:gs>"
    "</a:gsLst>";

TEST(WriteFill, EachFillTypeOrItsFailure) {
  model::ColorValue text1;
  text1.themeColor = "text1";
  const struct {
    model::ShapeFill fill;
    std::string expected;
  } cases[] = {
      {{"solid", text1, {}}, "<a:solidFill><a:schemeClr val=\"tx1\"/></a:solidFill>"},
      {{"none", {}, {}}, "<a:noFill/>"},
      {{"gradient", {}, gradient("linear", 90)},
       "<a:gradFill>" + kStops + "<a:lin ang=\"5400000\" scaled=\"1\"/></a:gradFill>"},
      {{"gradient", {}, gradient("linear", {})},
       "<a:gradFill>" + kStops + "<a:lin ang=\"0\" scaled=\"1\"/></a:gradFill>"},
      {{"gradient", {}, gradient("linear", std::nan(""))},
       "<a:gradFill>" + kStops + "<a:lin ang=\"0\" scaled=\"1\"/></a:gradFill>"},
      {{"gradient", {}, gradient("radial", 45)}, "<a:gradFill>" + kStops + "<a:path path=\"circle\"/></a:gradFill>"},
      {{"gradient", {}, gradient("rectangular", {})}, "<a:gradFill>" + kStops + "<a:path path=\"rect\"/></a:gradFill>"},
      {{"gradient", {}, gradient("path", {})}, "<a:gradFill>" + kStops + "<a:path path=\"shape\"/></a:gradFill>"},
      {{"solid", {}, {}}, "could not write ppt/slides/slide1.xml: solid fill without a serializable color"},
      {{"solid", model::ColorValue{}, {}},
       "could not write ppt/slides/slide1.xml: solid fill without a serializable color"},
      {{"gradient", {}, {}}, "could not write ppt/slides/slide1.xml: gradient fill without stops"},
      {{"gradient", {}, gradient("linear", 0, model::ColorValue{})},
       "could not write ppt/slides/slide1.xml: gradient stop without a color"},
      {{"pattern", {}, {}}, "could not write ppt/slides/slide1.xml: unsupported fill type pattern"},
  };
  for (const auto& c : cases) {
    auto written = write_fill(c.fill, "a", "ppt/slides/slide1.xml");
    EXPECT_EQ(written ? xml_text(*written) : written.error().display(), c.expected) << c.fill.type;
  }
}

TEST(WriteOutline, MembersInSchemaOrder) {
  model::ShapeOutline full;
  full.width = 12700.5;
  full.cap = "rnd";
  full.color = rgb_color("112233");
  full.gradient = gradient("linear", 0);
  full.style = "dash";
  full.join = "miter";
  full.headEnd = model::LineEnd{"triangle", "sm", std::nullopt};
  full.tailEnd = model::LineEnd{"arrow", std::nullopt, "lg"};
  model::ShapeOutline width_only;
  width_only.width = 12700;
  model::ShapeOutline gradient_line;
  gradient_line.gradient = gradient("radial", {});
  model::ShapeOutline uncolorable_gradient;
  uncolorable_gradient.gradient = gradient("radial", {}, model::ColorValue{});
  uncolorable_gradient.style = "sysDot";
  model::ShapeOutline stray_join;
  stray_join.join = "a b";
  const struct {
    model::ShapeOutline outline;
    std::string prefix, expected;
  } cases[] = {
      {full, "a",
       "<a:ln cap=\"rnd\" w=\"12701\"><a:solidFill><a:srgbClr val=\"112233\"/></a:solidFill><a:prstDash val=\"dash\"/>"
       "<a:miter/><a:headEnd type=\"triangle\" w=\"sm\"/><a:tailEnd len=\"lg\" type=\"arrow\"/></a:ln>"},
      {width_only, "a", "<a:ln w=\"12700\"/>"},
      {{}, "a", "<a:ln><a:noFill/></a:ln>"},
      {{}, "", "<ln><noFill/></ln>"},
      {gradient_line, "a", "<a:ln><a:gradFill>" + kStops + "<a:path path=\"circle\"/></a:gradFill></a:ln>"},
      {uncolorable_gradient, "a", "<a:ln><a:prstDash val=\"sysDot\"/></a:ln>"},
      {stray_join, "a", "<a:ln/>"},
  };
  for (const auto& c : cases) EXPECT_EQ(xml_text(write_outline(c.outline, c.prefix)), c.expected);
}

}  // namespace
