#include "drawingml/geometry/preset_subpaths.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "path_text.hpp"

namespace velmora::drawingml {
namespace {

using pptx::model::PathCubic;
using pptx::model::PathLine;
using pptx::model::PathMove;
using testing::command_text;
using testing::kInf;
using testing::kNaN;
using testing::path_shape;
using testing::path_text;

std::vector<PresetSubpath> subpaths(std::string_view name, const AdjustValueMap& adjust = {}, double ratio = 1) {
  auto result = build_preset_subpaths(name, adjust, ratio);
  EXPECT_TRUE(result.has_value()) << name;
  return result ? std::move(*result) : std::vector<PresetSubpath>{};
}

// "S" for stroked, "-" for not, then the fill mode's initial.
std::string flags(const std::vector<PresetSubpath>& parts) {
  std::string out;
  for (const PresetSubpath& p : parts) {
    if (!out.empty()) out += ' ';
    out += p.stroked ? 'S' : '-';
    out += "NODL"[static_cast<int>(p.fill)];
  }
  return out;
}

std::vector<Point> end_points(const PathCommands& commands) {
  std::vector<Point> out;
  for (const auto& c : commands) {
    Point p;
    if (testing::end_point(c, p.x, p.y)) out.push_back(p);
  }
  return out;
}

TEST(BuildPresetSubpaths, EachPresetReturnsItsSubPathsWithTheirPainting) {
  struct Case {
    const char* name;
    const char* flags;
  };
  const Case cases[] = {
      {"arc", "-N SO"},        {"cube", "-N -D -L SO"}, {"foldedCorner", "-N -D SO"}, {"leftBrace", "-N SO"},
      {"rightBrace", "-N SO"}, {"ribbon2", "-N -D SO"}, {"wedgeRectCallout", "SN"},   {"cloudCallout", "SN SO"},
      {"swooshArrow", "SN"},   {"circularArrow", "SN"},
  };
  for (const Case& c : cases) {
    for (const double ratio : {1.0, 2.5, 0.3}) {
      const std::vector<PresetSubpath> parts = subpaths(c.name, {}, ratio);
      EXPECT_EQ(flags(parts), c.flags) << c.name << " " << ratio;
      for (const PresetSubpath& p : parts) {
        ASSERT_FALSE(p.commands.empty()) << c.name;
        EXPECT_EQ(p.commands.front().index(), 0u) << c.name << ": every sub-path opens with a move";
      }
    }
  }
}

TEST(BuildPresetSubpaths, OtherNamesAreRefusedBeforeAnyValueIsRead) {
  const AdjustValueMap adjust{{"adj", kNaN}, {"adj1", 3}};
  for (const char* name : {"Cube", "CUBE", "cube ", "rect", "ellipse", "star5", "", "Arc"}) {
    EXPECT_FALSE(build_preset_subpaths(name, {}, 1).has_value()) << name;
    EXPECT_FALSE(build_preset_subpaths(name, adjust, 2).has_value()) << name;
  }
}

TEST(Cube, DefaultDepthIsAQuarterOfTheShorterSide) {
  const std::vector<PresetSubpath> parts = subpaths("cube");
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(path_text(parts[0].commands), "M(0,0.25) L(0.75,0.25) L(0.75,1) L(0,1) Z");
  EXPECT_EQ(path_text(parts[1].commands), "M(0.75,0.25) L(1,0) L(1,0.75) L(0.75,1) Z");
  EXPECT_EQ(path_text(parts[2].commands), "M(0,0.25) L(0.25,0) L(1,0) L(0.75,0.25) Z");
  EXPECT_EQ(path_text(parts[3].commands),
            "M(0,0.25) L(0.25,0) L(1,0) L(1,0.75) L(0.75,1) L(0,1) Z "
            "M(0,0.25) L(0.75,0.25) L(1,0) M(0.75,0.25) L(0.75,1)");
}

TEST(Cube, UnusableRatiosGiveTheSquareFrameAndWideBoxesKeepTheDepthSquare) {
  const std::string square = path_text(subpaths("cube")[3].commands);
  for (const double ratio : {0.0, -1.0, kNaN, kInf, std::numeric_limits<double>::denorm_min()}) {
    EXPECT_EQ(path_text(subpaths("cube", {}, ratio)[3].commands), square) << ratio;
  }
  // Ratio 4: the depth spans 0.0625 of the width and 0.25 of the height.
  EXPECT_EQ(path_text(subpaths("cube", {}, 4)[2].commands), "M(0,0.25) L(0.0625,0) L(1,0) L(0.9375,0.25) Z");
}

TEST(Cube, AdjustValuesAreDefaultedAndBounded) {
  const std::string defaults = path_text(subpaths("cube")[0].commands);
  for (const double v : {kNaN, kInf, -kInf}) {
    EXPECT_EQ(path_text(subpaths("cube", {{"adj", v}})[0].commands), defaults) << v;
  }
  // adj 5 is held at 100000: the front face shrinks to the bottom-left corner
  // and the shaded faces to the diagonal from there to the top right.
  const std::vector<PresetSubpath> deep = subpaths("cube", {{"adj", 5.0}});
  EXPECT_EQ(path_text(deep[0].commands), "M(0,1) L(0,1) L(0,1) L(0,1) Z");
  EXPECT_EQ(path_text(deep[1].commands), "M(0,1) L(1,0) L(1,0) L(0,1) Z");
  EXPECT_EQ(path_text(deep[2].commands), "M(0,1) L(1,0) L(1,0) L(0,1) Z");
}

TEST(Arc, DefaultsDrawTheUpperRightQuarterClosedThroughTheCentre) {
  const std::vector<PresetSubpath> parts = subpaths("arc");
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(path_shape(parts[0].commands), "MCLZ");
  EXPECT_EQ(path_shape(parts[1].commands), "MC");
  const std::vector<Point> pie = end_points(parts[0].commands);
  EXPECT_NEAR(pie[0].x, 0.5, 1e-12);
  EXPECT_NEAR(pie[0].y, 0, 1e-12);
  EXPECT_NEAR(pie[1].x, 1, 1e-12);
  EXPECT_NEAR(pie[1].y, 0.5, 1e-12);
  EXPECT_EQ(pie[2].x, 0.5);
  EXPECT_EQ(pie[2].y, 0.5);
}

TEST(Arc, EqualAnglesDrawTheWholeEllipse) {
  const std::vector<PresetSubpath> parts = subpaths("arc", {{"adj1", 45.0}, {"adj2", 45.0}}, 2);
  const std::vector<Point> curve = end_points(parts[1].commands);
  EXPECT_EQ(path_shape(parts[1].commands), "MCCCCC");
  EXPECT_NEAR(curve.back().x, curve.front().x, 1e-12);
  EXPECT_NEAR(curve.back().y, curve.front().y, 1e-12);
}

TEST(Braces, FullAdjustLeavesArcsWithoutHeight) {
  for (const char* name : {"leftBrace", "rightBrace"}) {
    const std::vector<PresetSubpath> parts = subpaths(name, {{"adj2", 1.0}});
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(path_shape(parts[0].commands), "MCLCCLCZ") << name;
    EXPECT_EQ(path_shape(parts[1].commands), "MCLCCLC") << name;
    // adj2 at its top leaves no room for the arcs: every point lies on the
    // top or bottom edge.
    for (const Point& p : end_points(parts[1].commands)) {
      EXPECT_TRUE(p.y == 0 || p.y == 1) << name << " " << p.y;
    }
  }
  // With the defaults the left brace's tip is at mid height on the left side.
  const std::vector<Point> left = end_points(subpaths("leftBrace")[1].commands);
  EXPECT_NEAR(left[3].x, 0, 1e-12);
  EXPECT_NEAR(left[3].y, 0.5, 1e-12);
}

TEST(Ribbon2, KeepsTheRepeatedLineOfItsOutline) {
  const std::vector<PresetSubpath> parts = subpaths("ribbon2");
  ASSERT_EQ(parts.size(), 3u);
  const PathCommands& outline = parts[2].commands;
  std::size_t repeats = 0;
  for (std::size_t i = 1; i < outline.size(); ++i) {
    if (outline[i].index() == 1 && command_text(outline[i]) == command_text(outline[i - 1])) {
      ++repeats;
    }
  }
  EXPECT_EQ(repeats, 1u);
  EXPECT_EQ(std::count_if(outline.begin(), outline.end(), [](const auto& c) { return c.index() == 0; }), 5);
}

TEST(WedgeRectCallout, DefaultTailReplacesTheBottomNotch) {
  const std::vector<PresetSubpath> parts = subpaths("wedgeRectCallout");
  const std::vector<Point> points = end_points(parts[0].commands);
  const Point expected[] = {
      {0, 0}, {1.0 / 6, 0},  {1.0 / 6, 0},     {5.0 / 12, 0}, {1, 0}, {1, 7.0 / 12},  {1, 7.0 / 12}, {1, 10.0 / 12},
      {1, 1}, {5.0 / 12, 1}, {0.29167, 1.125}, {1.0 / 6, 1},  {0, 1}, {0, 10.0 / 12}, {0, 7.0 / 12}, {0, 7.0 / 12}};
  ASSERT_EQ(points.size(), std::size(expected));
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_NEAR(points[i].x, expected[i].x, 1e-12) << i;
    EXPECT_NEAR(points[i].y, expected[i].y, 1e-12) << i;
  }
  EXPECT_EQ(parts[0].commands.back().index(), 4u);
}

TEST(WedgeRectCallout, FlatTailsGoToTheSide) {
  struct Case {
    double adj1, adj2;
    std::size_t tail_index;  // position of the tip among the points
    Point before, after;
  };
  const Case cases[] = {
      // Right side, between y = 2/12 and 5/12.
      {0.7, 0, 6, {1, 2.0 / 12}, {1, 5.0 / 12}},
      // On the diagonal the tail is not steep: still the right side.
      {0.5, 0.5, 6, {1, 7.0 / 12}, {1, 10.0 / 12}},
      // Left and up, flat: the left side.
      {-0.9, -0.2, 14, {0, 5.0 / 12}, {0, 2.0 / 12}},
      // Up and steep: the top side.
      {0.1, -0.9, 2, {7.0 / 12, 0}, {10.0 / 12, 0}},
  };
  for (const Case& c : cases) {
    const std::vector<Point> points =
        end_points(subpaths("wedgeRectCallout", {{"adj1", c.adj1}, {"adj2", c.adj2}})[0].commands);
    ASSERT_EQ(points.size(), 16u);
    EXPECT_NEAR(points[c.tail_index].x, 0.5 + c.adj1, 1e-12) << c.adj1;
    EXPECT_NEAR(points[c.tail_index].y, 0.5 + c.adj2, 1e-12) << c.adj1;
    EXPECT_NEAR(points[c.tail_index - 1].x, c.before.x, 1e-12) << c.adj1;
    EXPECT_NEAR(points[c.tail_index - 1].y, c.before.y, 1e-12) << c.adj1;
    EXPECT_NEAR(points[c.tail_index + 1].x, c.after.x, 1e-12) << c.adj1;
    EXPECT_NEAR(points[c.tail_index + 1].y, c.after.y, 1e-12) << c.adj1;
  }
}

std::size_t count(const PathCommands& commands, std::size_t kind) {
  return static_cast<std::size_t>(
      std::count_if(commands.begin(), commands.end(), [&](const auto& c) { return c.index() == kind; }));
}

TEST(CloudCallout, BodyAndBubblesMergeIntoOneFilledPathAndInnerArcsStayOpen) {
  const std::vector<PresetSubpath> parts = subpaths("cloudCallout");
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(count(parts[0].commands, 4), 4u);
  EXPECT_EQ(count(parts[0].commands, 0), 4u);
  EXPECT_EQ(command_text(parts[0].commands[0]), "M(0.09027777777777778,0.3326388888888889)");
  EXPECT_EQ(count(parts[1].commands, 0), 11u);
  EXPECT_EQ(count(parts[1].commands, 4), 0u);
  EXPECT_EQ(command_text(parts[1].commands[0]), testing::cat("M(", testing::xy(4693.0 / 43200, 26177.0 / 43200), ")"));
}

// The centre and radii of the k-th circle (k = 1..3) of the filled path: it
// starts at its rightmost point and its second quarter ends at the leftmost.
struct Circle {
  double cx, cy, rx, ry;
};

Circle bubble(const PathCommands& commands, int k) {
  int seen = -1;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (commands[i].index() != 0 || ++seen != k) continue;
    const auto& start = std::get<PathMove>(commands[i]);
    const auto& bottom = std::get<PathCubic>(commands[i + 1]);
    const auto& left = std::get<PathCubic>(commands[i + 2]);
    const double rx = (start.x - left.x) / 2;
    return {start.x - rx, start.y, rx, bottom.y - start.y};
  }
  ADD_FAILURE() << "no bubble " << k;
  return {};
}

TEST(CloudCallout, BubblesStayRoundInWideBoxes) {
  const PathCommands filled = subpaths("cloudCallout", {}, 2)[0].commands;
  const double radii[] = {600.0 / 21600, 1200.0 / 21600, 1800.0 / 21600};
  for (int k = 1; k <= 3; ++k) {
    const Circle c = bubble(filled, k);
    EXPECT_NEAR(c.ry, radii[k - 1], 1e-12) << k;
    EXPECT_NEAR(c.rx, c.ry / 2, 1e-12) << k;
  }
}

TEST(CloudCallout, TailOnTheEllipseCentresEveryBubbleOnIt) {
  const PathCommands filled = subpaths("cloudCallout", {{"adj1", 0.5}, {"adj2", 0.0}})[0].commands;
  for (int k = 1; k <= 3; ++k) {
    const Circle c = bubble(filled, k);
    EXPECT_NEAR(c.cx, 1, 1e-12) << k;
    EXPECT_NEAR(c.cy, 0.5, 1e-12) << k;
  }
}

std::string rounded(const PathCommands& commands) {
  std::string out;
  char buf[48];
  for (const auto& c : commands) {
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, PathMove>) {
            std::snprintf(buf, sizeof buf, "M(%.6f,%.6f) ", v.x, v.y);
          } else if constexpr (std::is_same_v<T, PathLine>) {
            std::snprintf(buf, sizeof buf, "L(%.6f,%.6f) ", v.x, v.y);
          } else if constexpr (std::is_same_v<T, pptx::model::PathQuad>) {
            std::snprintf(buf, sizeof buf, "Q(%.6f,%.6f;%.6f,%.6f) ", v.cpx, v.cpy, v.x, v.y);
          } else if constexpr (std::is_same_v<T, PathCubic>) {
            std::snprintf(buf, sizeof buf, "C ");
          } else {
            std::snprintf(buf, sizeof buf, "Z");
          }
          out += buf;
        },
        c);
  }
  return out;
}

TEST(SwooshArrow, DefaultOutline) {
  const std::vector<PresetSubpath> parts = subpaths("swooshArrow");
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(rounded(parts[0].commands),
            "M(0.000000,1.000000) Q(0.166667,0.333333;0.833330,0.125000) L(0.819246,0.000000) "
            "L(1.000000,0.200000) L(0.875582,0.500000) L(0.861498,0.375000) "
            "Q(0.250000,0.458333;0.000000,1.000000) Z");
}

TEST(SwooshArrow, AdjustBounds) {
  // adj2 5 is held at 70000 of the width, so the head starts at x = 0.3.
  const auto wide = std::get<pptx::model::PathQuad>(subpaths("swooshArrow", {{"adj2", 5.0}})[0].commands[1]);
  EXPECT_EQ(wide.x, 0.3);
  // adj1 0 is raised to 1 (of 100000), not 0.
  const std::vector<Point> thin = end_points(subpaths("swooshArrow", {{"adj1", 0.0}})[0].commands);
  EXPECT_EQ(thin[5].y, 12501.0 / 100000);
}

TEST(CircularArrow, DefaultOutline) {
  const std::vector<PresetSubpath> parts = subpaths("circularArrow");
  ASSERT_EQ(parts.size(), 1u);
  const PathCommands& path = parts[0].commands;
  const std::string shape = path_shape(path);
  // M, the outer arc, four lines, the inner arc, Z.
  const std::size_t first_line = shape.find('L');
  ASSERT_NE(first_line, std::string::npos);
  EXPECT_EQ(shape.substr(first_line, 4), "LLLL");
  EXPECT_EQ(shape.front(), 'M');
  EXPECT_EQ(shape.back(), 'Z');
  EXPECT_EQ(shape.find_first_not_of('C', 1), first_line);
  EXPECT_EQ(shape.find_first_not_of('C', first_line + 4), shape.size() - 1);
  // Starts on the outer edge at 180 degrees, and the inner arc comes back to
  // the inner edge at 180 degrees; the tip lies at a full turn.
  const std::vector<Point> points = end_points(path);
  const Point expected[] = {{0.0625, 0.5}, {0.875, 0.5}, {0.1875, 0.5}};
  const Point actual[] = {points.front(), points[first_line + 1], points.back()};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, 1e-12) << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, 1e-12) << i;
  }
  // The head's base meets the band's edges on one horizontal line.
  for (std::size_t i : {first_line - 1, first_line, first_line + 2, first_line + 3}) {
    EXPECT_NEAR(points[i].y, points[first_line].y, 1e-12) << i;
  }
}

TEST(CircularArrow, DegenerateAndOutOfRangeAdjustValues) {
  // No head width leaves no band: zero divisors give 0 and the outline is
  // still drawn with finite points.
  const std::vector<PresetSubpath> flat = subpaths("circularArrow", {{"adj5", 0.0}});
  ASSERT_EQ(flat.size(), 1u);
  for (const Point& p : end_points(flat[0].commands)) {
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  }
  EXPECT_EQ(path_text(subpaths("circularArrow", {{"adj3", 0.0}})[0].commands),
            path_text(subpaths("circularArrow", {{"adj3", 0.00001}})[0].commands));
  EXPECT_EQ(path_text(subpaths("circularArrow", {{"adj4", 300.0}})[0].commands),
            path_text(subpaths("circularArrow", {{"adj4", 215.99999}})[0].commands));
}

}  // namespace
}  // namespace velmora::drawingml
