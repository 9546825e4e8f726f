// Geometry names, adjust guides and custom paths.
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.hpp"
#include "pptx/content/readers.hpp"

namespace {

using namespace velmora::pptx;
using namespace velmora::pptx::content;
using velmora::testing::parse_snippet;

TEST(ContentGeometry, Names) {
  const std::pair<const char*, const char*> cases[] = {
      {R"(<p:spPr><a:prstGeom prst="roundRect"/><a:custGeom/></p:spPr>)", "roundRect"},
      {R"(<p:spPr><a:custGeom/></p:spPr>)", "custom"},
      {R"(<p:spPr/>)", "rect"},
      {R"(<p:spPr><a:prstGeom/></p:spPr>)", "rect"},
      {R"(<p:spPr><a:prstGeom prst=""/></p:spPr>)", ""},
  };
  for (const auto& [xml, name] : cases) {
    auto sp_pr = parse_snippet(xml);
    EXPECT_EQ(read_geometry(&sp_pr), name) << xml;
  }
  EXPECT_EQ(read_geometry(nullptr), "rect");
}

model::AdjustValueMap adjust(const std::string& guides, std::optional<ShapeSize> size) {
  auto sp_pr = parse_snippet(R"(<p:spPr><a:prstGeom prst="x"><a:avLst>)" + guides + "</a:avLst></a:prstGeom></p:spPr>");
  return read_adjust_values(&sp_pr, size);
}

std::string gd(const std::string& name, const std::string& fmla) {
  return "<a:gd name=\"" + name + "\" fmla=\"" + fmla + "\"/>";
}

TEST(ContentGeometry, AdjustGuides) {
  EXPECT_EQ(adjust(gd("adj", "val 50000"), std::nullopt), (model::AdjustValueMap{{"adj", 0.5}}));
  EXPECT_TRUE(adjust(gd("a", "*/ h 1 2"), std::nullopt).empty());
  EXPECT_EQ(adjust(gd("a", "*/ h 1 2"), ShapeSize{1000, 500}), (model::AdjustValueMap{{"a", 0.5}}));
  EXPECT_EQ(adjust(gd("a", "*/ w 1 4"), ShapeSize{400, 200}), (model::AdjustValueMap{{"a", 0.5}}));
  EXPECT_EQ(adjust(gd("ang", "val 5400000"), std::nullopt), (model::AdjustValueMap{{"ang", 54.0}}));
  auto chained = adjust(gd("adj", "val 50000") + gd("b", "+- 0 adj 10"), std::nullopt);
  EXPECT_DOUBLE_EQ(chained.at("b"), 0.4999);
  auto skipped = adjust(gd("a", "val nowhere") + gd("b", "*/ 1 2 0") + gd("c", "val 1000") + gd("d", "nope 1") +
                            gd("e", "val 1 2") + gd("f", "  ") + "<a:gd name=\"g\"/>",
                        std::nullopt);
  EXPECT_EQ(skipped, (model::AdjustValueMap{{"c", 0.01}}));
  // A guide may replace a built-in name for the guides after it.
  auto replaced = adjust(gd("w", "val 100") + gd("x", "*/ w 1 1"), ShapeSize{400, 200});
  EXPECT_EQ(replaced.at("x"), 0.001);
  // Tokens split at any Unicode white space (here U+00A0).
  EXPECT_EQ(adjust(gd("n",
                      "val\xC2\xA0"
                      "25000"),
                   std::nullopt),
            (model::AdjustValueMap{{"n", 0.25}}));
}

TEST(ContentGeometry, GuideOperators) {
  const ShapeSize size{400, 200};
  struct Case {
    const char* fmla;
    double expected;
  } cases[] = {
      {"+/ 10 20 3", 10.0 / 100000},
      {"?: -1 100 200", 200.0 / 100000},
      {"?: 1 100 200", 100.0 / 100000},
      {"abs -300", 300.0 / 100000},
      {"sqrt 40000", 200.0 / 100000},
      {"at2 1 1", 2700000.0 / 100000},
      {"cos 1000 5400000", 1000.0 * std::cos(90 * 0.017453292519943295) / 100000},
      {"max 3 7", 7.0 / 100000},
      {"min w 1", 1.0 / 100000},
      {"min 1 w", 1.0 / 100000},
      {"max w 1", 400.0 / 200},
      {"mod 3 4 0", 5.0 / 100000},
      {"pin 0 50 10", 10.0 / 100000},
      {"pin 0 -5 10", 0.0},
      {"*/ w h 1", 400.0 * 200 / (200.0 * 200)},
      {"sqrt h", std::sqrt(200.0) / std::sqrt(200.0)},
      {"?: 1 hd2 5", 100.0 / 200},
  };
  for (const auto& c : cases) {
    auto values = adjust(gd("g", c.fmla), size);
    ASSERT_TRUE(values.contains("g")) << c.fmla;
    EXPECT_DOUBLE_EQ(values.at("g"), c.expected) << c.fmla;
  }
  EXPECT_TRUE(adjust(gd("g", "sqrt -1"), size).empty());
}

std::vector<model::CustomGeometryPath> paths(const std::string& inner, std::optional<ShapeSize> size = std::nullopt) {
  return read_custom_geometry_paths(parse_snippet("<a:custGeom><a:pathLst>" + inner + "</a:pathLst></a:custGeom>"),
                                    size);
}

std::string pt(double x, double y) { return "<a:pt x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/>"; }

TEST(ContentGeometry, PathCommands) {
  auto p = paths(R"(<a:path w="100" h="200" fill="none" stroke="0"><a:moveTo>)" + pt(50, 100) + "</a:moveTo><a:lnTo>" +
                 pt(100, 0) + "</a:lnTo><a:quadBezTo>" + pt(0, 0) + pt(10, 20) + "</a:quadBezTo><a:cubicBezTo>" +
                 pt(0, 0) + pt(100, 200) + pt(50, 50) + "</a:cubicBezTo><a:close/></a:path>");
  ASSERT_EQ(p.size(), 1u);
  EXPECT_TRUE(p[0].noFill);
  EXPECT_TRUE(p[0].noStroke);
  EXPECT_EQ(p[0].commands, (std::vector<model::GeometryPathCommand>{
                               model::PathMove{0.5, 0.5}, model::PathLine{1.0, 0.0}, model::PathQuad{0, 0, 0.1, 0.1},
                               model::PathCubic{0, 0, 1, 1, 0.5, 0.25}, model::PathClose{}}));
  auto flags = paths(R"(<a:path w="1" h="1" stroke="no"><a:moveTo>)" + pt(0, 0) + "</a:moveTo></a:path>");
  EXPECT_FALSE(flags[0].noStroke);
  EXPECT_FALSE(flags[0].noFill);

  // The shape extent stands in for a missing path size.
  auto sized = paths("<a:path><a:moveTo>" + pt(50, 25) + "</a:moveTo></a:path>", ShapeSize{100, 50});
  EXPECT_EQ(sized[0].commands[0], model::GeometryPathCommand(model::PathMove{0.5, 0.5}));
  // An empty path is left out; the other paths stay.
  EXPECT_EQ(paths(R"(<a:path w="1" h="1"/><a:path w="1" h="1"><a:moveTo>)" + pt(0, 0) + "</a:moveTo></a:path>").size(),
            1u);
}

TEST(ContentGeometry, AnyFailureDiscardsEveryPath) {
  const std::string good = R"(<a:path w="10" h="10"><a:moveTo>)" + pt(0, 0) + "</a:moveTo></a:path>";
  const std::string bad[] = {
      "<a:path><a:moveTo>" + pt(0, 0) + "</a:moveTo></a:path>",
      R"(<a:path w="0" h="10"><a:moveTo>)" + pt(0, 0) + "</a:moveTo></a:path>",
      R"(<a:path w="10" h="10"><a:moveTo><a:pt x="wd2" y="0"/></a:moveTo></a:path>)",
      R"(<a:path w="10" h="10"><a:lnTo>)" + pt(0, 0) + "</a:lnTo></a:path>",
      R"(<a:path w="10" h="10"><a:close/></a:path>)",
      R"(<a:path w="10" h="10"><a:moveTo>)" + pt(0, 0) + pt(1, 1) + "</a:moveTo></a:path>",
      R"(<a:path w="10" h="10"><a:moveTo>)" + pt(0, 0) +
          R"(</a:moveTo><a:arcTo wR="0" hR="5" stAng="0" swAng="1"/></a:path>)",
      R"(<a:path w="10" h="10"><a:moveTo>)" + pt(0, 0) + "</a:moveTo><a:curveTo/></a:path>",
  };
  for (const auto& b : bad) EXPECT_TRUE(paths(good + b).empty()) << b;
}

TEST(ContentGeometry, Arcs) {
  const std::string start = R"(<a:path w="100" h="100"><a:moveTo>)" + pt(100, 50) + "</a:moveTo>";
  auto quarter = paths(start + R"(<a:arcTo wR="50" hR="50" stAng="0" swAng="5400000"/></a:path>)");
  ASSERT_EQ(quarter.size(), 1u);
  ASSERT_EQ(quarter[0].commands.size(), 2u);
  const auto& cubic = std::get<model::PathCubic>(quarter[0].commands[1]);
  EXPECT_NEAR(cubic.x, 0.5, 1e-12);
  EXPECT_NEAR(cubic.y, 1.0, 1e-12);
  const double k = 4.0 / 3.0 * std::tan(std::numbers::pi / 8) * 0.5;
  EXPECT_NEAR(cubic.cp1x, 1.0, 1e-12);
  EXPECT_NEAR(cubic.cp1y, 0.5 + k, 1e-12);
  EXPECT_NEAR(cubic.cp2x, 0.5 + k, 1e-12);
  EXPECT_NEAR(cubic.cp2y, 1.0, 1e-12);

  auto zero = paths(start + R"(<a:arcTo wR="50" hR="50" stAng="0" swAng="0"/></a:path>)");
  EXPECT_EQ(zero[0].commands.size(), 1u);
  auto full = paths(start + R"(<a:arcTo wR="50" hR="25" stAng="-5400000" swAng="-21600000"/></a:path>)");
  EXPECT_EQ(full[0].commands.size(), 5u);
  // A sweep beyond the command budget's quarter turns is refused before any piece is made.
  EXPECT_TRUE(paths(start + R"(<a:arcTo wR="50" hR="50" stAng="0" swAng="1e300"/></a:path>)").empty());
}

TEST(ContentGeometry, CommandBudgetIsSharedByThePathsOfAShape) {
  auto lines = [](int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += "<a:lnTo>" + pt(i, i) + "</a:lnTo>";
    return s;
  };
  const std::string head = R"(<a:path w="10" h="10"><a:moveTo>)" + pt(0, 0) + "</a:moveTo>";
  // 1024 + 1024 commands pass; one more empties the list.
  auto exact = paths(head + lines(1023) + "</a:path>" + head + lines(1023) + "</a:path>");
  ASSERT_EQ(exact.size(), 2u);
  EXPECT_EQ(exact[0].commands.size() + exact[1].commands.size(), 2048u);
  EXPECT_TRUE(paths(head + lines(1023) + "</a:path>" + head + lines(1024) + "</a:path>").empty());
  // Arc pieces count too: 2046 lines, a move and a half-turn arc of two pieces make 2049.
  const std::string arc = R"(<a:arcTo wR="5" hR="5" stAng="0" swAng="10800000"/>)";
  EXPECT_EQ(paths(head + lines(2045) + arc + "</a:path>")[0].commands.size(), 2048u);
  EXPECT_TRUE(paths(head + lines(2046) + arc + "</a:path>").empty());
}

}  // namespace
