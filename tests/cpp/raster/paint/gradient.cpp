#include "raster/paint/gradient.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "raster/raster_support.hpp"

namespace velmora::raster {
namespace {

using test::Rgba;

std::vector<float> positions(const std::vector<render::PaintStop>& stops) {
  std::vector<float> out;
  const auto sorted = sort_gradient_stops(stops);
  for (const auto& s : *sorted) out.push_back(s.position);
  return out;
}

TEST(GradientStops, ClampedAndSortedStably) {
  EXPECT_EQ(positions({{"#f00", 1}, {"#0f0", 0}, {"#00f", 0.5f}}), (std::vector<float>{0, 0.5f, 1}));
  EXPECT_EQ(positions({{"#f00", -0.2f}, {"#0f0", 1.7f}}), (std::vector<float>{0, 1}));
  // Equal positions keep list order; -0 equals 0.
  const auto same = *sort_gradient_stops({{"#f00", 0.5f}, {"#0f0", 0.5f}, {"#00f", -0.0f}, {"#fff", 0.0f}});
  EXPECT_EQ(same[0].color.b, 1);
  EXPECT_EQ(same[1].color.r, 1);
  EXPECT_EQ(same[2].color.r, 1);
  EXPECT_EQ(same[2].color.g, 0);
  EXPECT_EQ(same[3].color.g, 1);
  // A NaN sorts first with its sign bit set, last without, then becomes 0.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const auto sorted = *sort_gradient_stops({{"#f00", 0.7f}, {"#0f0", nan}, {"#00f", -nan}, {"#fff", 0.2f}});
  EXPECT_EQ(sorted[0].color.b, 1);
  EXPECT_EQ(sorted[0].position, 0);
  EXPECT_EQ(sorted[1].position, 0.2f);
  EXPECT_EQ(sorted[3].color.g, 1);
  EXPECT_EQ(sorted[3].position, 0);
}

TEST(GradientShader, Failures) {
  EXPECT_EQ(make_gradient_shader(render::SolidPaint{"#12"}, 0, 0, 1, 1).error().message, "bad color: #12");
  EXPECT_EQ(make_gradient_shader(render::GradientPaint{}, 0, 0, 1, 1).error().message, "gradient has no stops");
  render::GradientPaint bad_stop;
  bad_stop.stops = {{"#fff", 0}, {"#nope", 1}, {"#bad", 0.5f}};
  EXPECT_EQ(make_gradient_shader(bad_stop, 0, 0, 1, 1).error().message, "bad color: #nope");
  render::GradientPaint far;
  far.stops = {{"#fff", 0}, {"#000", 1}};
  EXPECT_EQ(make_gradient_shader(far, 0, 0, std::numeric_limits<float>::infinity(), 1).error().message,
            "invalid gradient");
}

test::Rendered paint(render::GradientPaint gradient, float w = 100, float h = 100) {
  test::RenderBench bench;
  auto item = test::shape_item(0, 0, w, h, "#000");
  std::get<render::ShapeItem>(item.value).fill = gradient;
  return *bench.render(test::slide(w, h, {item}));
}

TEST(GradientShader, PaintedGeometry) {
  render::GradientPaint linear;
  linear.stops = {{"#ffffff", 1}, {"#000000", 0}, {"#808080", 0.5f}};
  const auto out = paint(linear);
  // Angle 0 runs left to right along the half diagonal: the centre column is
  // the middle stop, the left edge darker than the right.
  EXPECT_NEAR(out.at(50, 50)[0], 128, 3);
  EXPECT_LT(out.at(5, 50)[0], out.at(95, 50)[0]);
  EXPECT_EQ(out.at(5, 10)[0], out.at(5, 90)[0]);

  render::GradientPaint diagonal{render::GradientType::linear, 45.0f, {{"#000000", 0}, {"#ffffff", 1}}};
  const auto d = paint(diagonal);
  EXPECT_LT(d.at(2, 2)[0], 8);
  EXPECT_GT(d.at(97, 97)[0], 247);
  EXPECT_NEAR(d.at(90, 10)[0], d.at(10, 90)[0], 2);

  render::GradientPaint radial{render::GradientType::radial, std::nullopt, {{"#000000", 0}, {"#ffffff", 1}}};
  render::GradientPaint rectangular = radial;
  rectangular.gradient_type = render::GradientType::rectangular;
  EXPECT_EQ(paint(radial).rgba, paint(rectangular).rgba);
  EXPECT_LT(paint(radial).at(50, 50)[0], 4);

  render::GradientPaint single{render::GradientType::radial, std::nullopt, {{"#336699", 0.3f}}};
  EXPECT_EQ(paint(single).at(3, 97), (Rgba{0x33, 0x66, 0x99, 255}));

  // Two stops at one position give a hard edge in list order.
  render::GradientPaint hard{render::GradientType::linear, std::nullopt, {{"#ff0000", 0.5f}, {"#0000ff", 0.5f}}};
  const auto h = paint(hard, 100, 2);
  EXPECT_EQ(h.at(40, 0), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(h.at(60, 0), (Rgba{0, 0, 255, 255}));
}

}  // namespace
}  // namespace velmora::raster
