#include "drawingml/geometry/path_pen.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "path_text.hpp"

namespace velmora::drawingml {
namespace {

using pptx::model::PathCubic;
using testing::kInf;
using testing::kNaN;
using testing::path_shape;
using testing::path_text;

constexpr double kPi = std::numbers::pi;

std::vector<PathCubic> cubics(const PathCommands& commands) {
  std::vector<PathCubic> out;
  for (const auto& c : commands) {
    if (const auto* k = std::get_if<PathCubic>(&c)) out.push_back(*k);
  }
  return out;
}

TEST(PolygonToPath, FirstPointMovesTheRestDrawLinesAndNothingCloses) {
  const Point points[] = {{0, 0}, {1, 0.5}, {0.25, 1}};
  EXPECT_EQ(path_text(polygon_to_path(points)), "M(0,0) L(1,0.5) L(0.25,1)");
  EXPECT_TRUE(polygon_to_path({}).empty());
}

TEST(PresetBox, ShorterSideIsOneAndUnusableRatiosGiveTheUnitBox) {
  struct Case {
    double ratio;
    double width, height;
  };
  const Case cases[] = {
      {1, 1, 1},
      {2, 2, 1},
      {0.5, 1, 2},
      {0, 1, 1},
      {-1, 1, 1},
      {kNaN, 1, 1},
      {kInf, 1, 1},
      {-kInf, 1, 1},
      // 1 / subnormal overflows to infinity: both sides fall back to 1.
      {std::numeric_limits<double>::denorm_min(), 1, 1},
      {1e300, 1e300, 1},
  };
  for (const Case& c : cases) {
    const PresetBox box = preset_box(c.ratio);
    EXPECT_EQ(box.width, c.width) << c.ratio;
    EXPECT_EQ(box.height, c.height) << c.ratio;
  }
  const PresetBox capped = capped_preset_box(1e300);
  EXPECT_EQ(capped.width, 1e12);
  EXPECT_EQ(capped.height, 1);
  EXPECT_EQ(capped_preset_box(1e-300).height, 1e12);
}

TEST(ArcToCubics, FullTurnSplitsAtQuarterTurns) {
  struct Case {
    double start;
    std::size_t pieces;
  };
  // A turn starting on a quarter-turn boundary needs four pieces; one
  // starting between boundaries needs a fifth for the part before the first.
  for (const Case c : {Case{kPi, 4}, Case{kPi / 4, 5}}) {
    PathPen pen(2, 1);
    pen.move(0, 0.5);
    pen = arc_to_cubics(std::move(pen), 1, 0.5, c.start, 2 * kPi);
    EXPECT_EQ(path_shape(pen.commands()), std::string("M").append(c.pieces, 'C')) << c.start;
    EXPECT_NEAR(pen.current().x, 0, 1e-12);
    EXPECT_NEAR(pen.current().y, 0.5, 1e-12);
  }
}

TEST(ArcToCubics, FullTurnFromTheLeftTracesTheEllipseInQuarters) {
  PathPen pen(2, 1);
  pen.move(0, 0.5).arc(1, 0.5, kPi, 2 * kPi);
  const std::vector<PathCubic> pieces = cubics(pen.commands());
  ASSERT_EQ(pieces.size(), 4u);
  // Ends of the quarters in the unit square: top, right, bottom, left.
  const double ends[][2] = {{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(pieces[i].x, ends[i][0], 1e-12) << i;
    EXPECT_NEAR(pieces[i].y, ends[i][1], 1e-12) << i;
  }
  // The first quarter leaves the left end straight upwards.
  EXPECT_NEAR(pieces[0].cp1x, 0, 1e-12);
  EXPECT_NEAR(pieces[0].cp1y, 0.5 - 0.5 * 0.5522847498307936, 1e-12);
}

TEST(ArcToCubics, AnglesAreVisualAnglesOnTheEllipse) {
  // From 45 to 90 degrees. On a circle the parameter angle is the visual one;
  // on a 2:1 ellipse the start lies at the parameter angle atan2(2 sin, cos).
  struct Case {
    double wR, hR;
    double start_parameter;
  };
  for (const Case c : {Case{1, 1, kPi / 4}, Case{2, 1, std::atan2(std::sin(kPi / 4) * 2, std::cos(kPi / 4))}}) {
    PathPen pen(2, 1);
    pen.move(0, 0).arc(c.wR, c.hR, kPi / 4, kPi / 4);
    const std::vector<PathCubic> pieces = cubics(pen.commands());
    ASSERT_EQ(pieces.size(), 1u);
    // The centre lies at -(wR cos a, hR sin a) from the start; the arc ends
    // straight below it, at the top of the ellipse.
    EXPECT_NEAR(pieces[0].x, -c.wR * std::cos(c.start_parameter) / 2, 1e-12) << c.wR;
    EXPECT_NEAR(pieces[0].y, c.hR * (1 - std::sin(c.start_parameter)), 1e-12) << c.wR;
  }
  EXPECT_NEAR(std::atan2(std::sin(kPi / 4) * 2, std::cos(kPi / 4)) * 180 / kPi, 63.43, 0.01);
}

TEST(ArcToCubics, ZeroWidthRadiusStillDrawsAlongAVerticalSegment) {
  PathPen pen(1, 1);
  pen.move(0.5, 0.5).arc(0, 0.25, kPi / 3, kPi);
  const std::vector<PathCubic> pieces = cubics(pen.commands());
  ASSERT_FALSE(pieces.empty());
  for (const PathCubic& p : pieces) {
    EXPECT_EQ(p.cp1x, 0.5);
    EXPECT_EQ(p.cp2x, 0.5);
    EXPECT_EQ(p.x, 0.5);
  }
}

TEST(ArcToCubics, ZeroSweepGivesOneDegenerateCubicAtTheCurrentPoint) {
  PathPen pen(1, 1);
  pen.move(0.75, 0.5).arc(0.25, 0.5, 0.3, 0);
  const std::vector<PathCubic> pieces = cubics(pen.commands());
  ASSERT_EQ(pieces.size(), 1u);
  for (const double x : {pieces[0].cp1x, pieces[0].cp2x, pieces[0].x}) EXPECT_DOUBLE_EQ(x, 0.75);
  for (const double y : {pieces[0].cp1y, pieces[0].cp2y, pieces[0].y}) EXPECT_DOUBLE_EQ(y, 0.5);
}

TEST(ArcToCubics, LongSweepsStopAtEightPiecesAndStillReachTheirEnd) {
  // Three and a quarter turns clockwise end at the bottom of the circle,
  // counter-clockwise at its top.
  for (const double sweep : {6.5 * kPi, -6.5 * kPi}) {
    PathPen pen(1, 1);
    pen.move(1, 0.5).arc(0.5, 0.5, 0, sweep);
    const std::vector<PathCubic> pieces = cubics(pen.commands());
    ASSERT_EQ(pieces.size(), 8u);
    EXPECT_NEAR(pieces.back().x, 0.5, 1e-9);
    EXPECT_NEAR(pieces.back().y, sweep > 0 ? 1 : 0, 1e-9);
  }
}

TEST(ArcToCubics, NonFiniteInputsEndAfterEightPieces) {
  // A NaN angle never reaches its end: the piece count bounds the loop.
  PathPen pen(1, 1);
  pen.move(0, 0).arc(1, 1, kNaN, kPi);
  EXPECT_EQ(cubics(pen.commands()).size(), 8u);
  PathPen swept(1, 1);
  swept.move(0, 0).arc(1, 1, 0, kInf);
  EXPECT_LE(cubics(swept.commands()).size(), 8u);
}

TEST(AngleToRadians, MultipliesBeforeDividing) {
  EXPECT_EQ(angle_to_radians(5204520), 1.5139334997649214);
  EXPECT_EQ(angle_to_radians(10800000), kPi);
}

}  // namespace
}  // namespace velmora::drawingml
