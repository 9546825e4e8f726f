#include "raster/paint/draw.hpp"

#include <gtest/gtest.h>

#include "raster/paint/path.hpp"
#include "raster/raster_support.hpp"

namespace velmora::raster {
namespace {

using namespace pptx::model;
using test::Rgba;

render::DisplayItem line_item(float x0, float y0, float x1, float y1, render::StrokeStyle stroke) {
  render::ShapeItem shape;
  shape.x = x0;
  shape.y = y0;
  shape.w = x1 - x0;
  shape.h = y1 - y0;
  shape.path = {PathMove{0, 0}, PathLine{1, 1}};
  shape.stroke = stroke;
  return {shape};
}

// The columns of row y that the stroke touches.
std::string row_pattern(const test::Rendered& out, int y, int width) {
  std::string s;
  for (int x = 0; x < width; ++x) s += out.at(x, y)[1] < 250 ? '#' : '.';
  return s;
}

TEST(Dashes, LengthsFollowTheWidth) {
  struct Case {
    float width;
    const char* pattern;
  };
  // Dashes max(2w, 3) on, max(w, 2) off, phase 0 at the start, butt caps.
  const Case cases[] = {
      {0.5f, "###..###..###..###.."},
      {2.0f, "####..####..####..##"},
  };
  for (const Case& c : cases) {
    test::RenderBench bench;
    render::StrokeStyle stroke{"#000000", std::nullopt, std::nullopt, std::nullopt, std::nullopt, c.width, true};
    auto out = bench.render(test::slide(20, 4, {line_item(0, 2, 20, 2, stroke)}));
    ASSERT_TRUE(out);
    EXPECT_EQ(row_pattern(*out, 2, 20), c.pattern) << c.width;
  }
}

TEST(Dashes, WorkFollowsTheVisibleLength) {
  // A dashed line from the canvas to 10^11 pixels: only the dashes that reach
  // the visible area are made.
  Path line;
  line.move_to({0, 10});
  line.line_to({1e11, 10});
  const Rect visible{-10, -10, 110, 30};
  const Path dashes = dash_device_path(line, Affine{}, 3, 2, visible);
  EXPECT_GE(dashes.verbs.size(), 2u * 22);
  EXPECT_LE(dashes.verbs.size(), 2u * 25);
  // The phase carries across an invisible stretch arithmetically: a line
  // starting 10^9 - 9 pixels left of the visible edge at x = -10 enters it one
  // pixel into its pattern (10^9 - 9 = 1 modulo 5), so its first dash there is
  // 2 long.
  Path far;
  far.move_to({-1e9 - 1, 10});
  far.line_to({100, 10});
  const Path shifted = dash_device_path(far, Affine{}, 3, 2, visible);
  ASSERT_FALSE(shifted.points.empty());
  EXPECT_NEAR(shifted.points[0].x, -10, 1e-3);
  EXPECT_NEAR(shifted.points[1].x, -8, 1e-3);

  test::RenderBench bench;
  render::StrokeStyle stroke{"#000000", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1, true};
  auto out = bench.render(test::slide(20, 4, {line_item(0, 2, 1e11f, 2, stroke)}));
  ASSERT_TRUE(out);
  EXPECT_EQ(row_pattern(*out, 2, 20).substr(0, 10), "###..###..");
}

TEST(GuardedPaths, HugeShapeDrawsItsVisibleEdgeLikeAShortOne) {
  // A rectangle 10^15 EMU (about 10^11 pixels) wide and tall whose top-left
  // corner lies on the slide paints the visible part exactly as a short
  // rectangle with the same edges.
  test::RenderBench bench;
  auto huge = bench.render(test::slide(40, 30, {test::shape_item(20.25f, 10.5f, 1.05e11f, 1.05e11f, "#000")}));
  auto small = bench.render(test::slide(40, 30, {test::shape_item(20.25f, 10.5f, 100, 100, "#000")}));
  ASSERT_TRUE(huge && small);
  EXPECT_EQ(huge->rgba, small->rgba);
  EXPECT_EQ(huge->at(30, 20), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(huge->at(5, 20), (Rgba{255, 255, 255, 255}));
}

TEST(GuardedPaths, WindingKeptWhenClipped) {
  // Two nested squares far larger than the canvas, the inner one wound the
  // other way: non-zero leaves a hole; the same in miniature matches.
  using namespace pptx::model;
  const render::DisplayPath ring = {
      PathMove{0, 0},       PathLine{1, 0},       PathLine{1, 1},       PathLine{0, 1},       PathClose{},
      PathMove{0.25, 0.25}, PathLine{0.25, 0.75}, PathLine{0.75, 0.75}, PathLine{0.75, 0.25}, PathClose{}};
  test::RenderBench bench;
  // The hole spans -10^7..10^7 around the canvas, beyond cairo's fixed-point
  // range, so everything shown is hole.
  auto hole = bench.render(test::slide(20, 20, {test::shape_item(-2e7f, -2e7f, 4e7f, 4e7f, "#000", ring)}));
  ASSERT_TRUE(hole);
  EXPECT_EQ(hole->at(10, 10), (Rgba{255, 255, 255, 255}));
  // Shifted so the canvas straddles the ring's inner edge at x = 10.
  auto edge = bench.render(test::slide(20, 20, {test::shape_item(10 - 1e7f, -2e7f, 4e7f, 4e7f, "#000", ring)}));
  ASSERT_TRUE(edge);
  EXPECT_EQ(edge->at(5, 10), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(edge->at(15, 10), (Rgba{255, 255, 255, 255}));
}

}  // namespace
}  // namespace velmora::raster
